// The command line, parsed into what each command needs. Nothing is checked
// against files or the plug-in's tables here: only the shape of the line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hollowtap {

enum class Command { Help, Version, Render, Demo, Params, Programs };

enum class DetectorSource { Unspecified, Sidechain, Track };

struct Options {
    Command command = Command::Help;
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

    // demo
    std::string demoFolder = "hollowtap-demo";
};

// args excludes the program name. Throws CliError (usage) for a malformed line.
Options parseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

} // namespace hollowtap
