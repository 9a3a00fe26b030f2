// Where the plug-in bundle is: --plugin PATH, else $HOLLOWTAP_PLUGIN, else
// the bundle this build made, else ~/.vst3/Tavelin-Hollowtap.vst3.
#pragma once

#include <string>

namespace hollowtap {

constexpr const char* kPluginEnvironmentVariable = "HOLLOWTAP_PLUGIN";

// explicitPath: the --plugin argument, empty when not given. An explicit path
// or the environment variable must exist. Throws CliError naming every place tried.
std::string locateBundle(const std::string& explicitPath);

} // namespace hollowtap
