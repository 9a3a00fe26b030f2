// The plug-in's 19 control values as the command line chooses them: a factory
// program or the defaults, then each SYMBOL=VALUE, validated as the plug-in
// validates a host value.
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

// "3", "03", "04 - Bombeo de banda completa" or "bombeo de banda completa"
// (case-insensitive, with or without the number). Throws CliError listing the six.
uint32_t findProgram(const std::string& text);

// A control's index from its symbol. Throws CliError listing the valid symbols
// (and saying so when the symbol names a read-only meter).
uint32_t findControl(const std::string& symbol);

// "threshold=-30": the control and its value, limited to the range and rounded
// for the switches; adds a notice when that changed the value. Throws CliError
// for a malformed assignment, an unknown symbol or a value that is not a finite number.
ParameterAssignment parseAssignment(const std::string& text, std::vector<std::string>& notices);

// Every symbol that --set accepts, comma separated.
std::string controlSymbolList();
// The six program names, each quoted, comma separated.
std::string programNameList();

} // namespace hollowtap
