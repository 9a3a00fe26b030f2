// The command line, parsed into what each command needs. Only the shape of the
// line is checked here, and the names of the outputs: nothing that needs a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hollowtap {

enum class Command { Help, Version, Render, Demo, Params, Programs };

enum class DetectorSource { Unspecified, Sidechain, Track };

struct Options {
    Command command = Command::Help;
    // Help: the command asked about, none for the overview; whether help was
    // asked for at all (a bare `hollowtap` is a malformed line).
    std::optional<Command> helpTopic;
    bool helpAsked = false;
    std::string pluginPath; // --plugin, empty when not given

    // render
    std::string trackPath;
    std::optional<std::string> sidechainPath;
    std::string outputPath;
    std::optional<std::string> program;
    std::vector<std::string> assignments; // --set SYMBOL=VALUE, in order
    DetectorSource source = DetectorSource::Unspecified;
    std::optional<std::string> plotPath;
    bool json = false;
    bool force = false;
    bool acceptDamaged = false;

    // demo
    std::string demoFolder = "hollowtap-demo";
};

// args excludes the program name. Throws CliError (usage) for a malformed line.
Options parseOptions(const std::vector<std::string>& args);

// The help text for one command, or the overview of all of them.
std::string helpText(std::optional<Command> topic);

// The command a line is about, for pointing at its help: "render", or empty.
std::string commandName(const std::vector<std::string>& args);

} // namespace hollowtap
