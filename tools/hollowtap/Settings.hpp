// The plug-in's 19 control values as the command line chooses them: a factory
// program or the defaults, then each SYMBOL=VALUE, validated as the plug-in
// validates a host value. Every mistake here is a mistake in the command line.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "FactoryPrograms.hpp"

namespace hollowtap {

using ControlValues = std::array<float, tavelin::kInputParameterCount>;

struct ParameterAssignment {
    uint32_t index;
    float value; // as limited and rounded by the plug-in's rules
};

struct ControlChoice {
    std::optional<uint32_t> program;              // index into kFactoryPrograms
    std::vector<ParameterAssignment> assignments; // in command-line order
    std::vector<std::string> notices;             // one line per value that was limited or rounded

    // What the plug-in holds after the program (or the defaults) and every assignment.
    ControlValues values() const;
};

// A number 1 to 6, or a name with or without its number ("02 - Voz /
// instrumental", "voz/instrumental"), or the start of one ("bombeo"), ignoring
// case and the spaces around "-" and "/". Throws a usage CliError listing the
// six when the text names none, or those it could mean when it names several.
uint32_t findProgram(const std::string& text);

// A control's index from its symbol, in any case. Throws a usage CliError
// listing the valid symbols (and saying so when the symbol names a read-only meter).
uint32_t findControl(const std::string& symbol);

// "threshold=-30": the control and its value, limited to the range and rounded
// for the switches; adds a notice when that changed the value. Throws a usage
// CliError for a malformed assignment, an unknown symbol or a value that is not
// a finite number.
ParameterAssignment parseAssignment(const std::string& text, std::vector<std::string>& notices);

// The settings in one line: the program (or the plug-in's defaults) and every
// value that differs from it, e.g. `program "01 - Kick / 808"; threshold=-40, monitor=2`.
std::string settingsText(std::optional<uint32_t> program, const ControlValues& values);

// Every symbol that --set accepts, comma separated.
std::string controlSymbolList();
// The six program names, each quoted, comma separated.
std::string programNameList();
// A value as the tool prints it: up to seven significant digits, a float's precision.
std::string valueText(float value);

} // namespace hollowtap
