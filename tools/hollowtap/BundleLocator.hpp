// Where the plug-in bundle is: --plugin PATH, else $HOLLOWTAP_PLUGIN, else the
// folders a VST3 host searches on Linux (~/.vst3, /usr/local/lib/vst3,
// /usr/lib/vst3). A tool run from its build tree looks first at the bundle
// that build made, so a fresh build renders with the fresh plug-in; an
// installed tool looks first at lib/vst3 under its own prefix (../lib/vst3
// from its folder), so it renders with the plug-in installed beside it.
#pragma once

#include <string>

namespace hollowtap {

constexpr const char* kPluginEnvironmentVariable = "HOLLOWTAP_PLUGIN";
constexpr const char* kBundleName = "Tavelin-Hollowtap.vst3";

// explicitPath: the --plugin argument, empty when not given. An explicit path
// or the environment variable must exist. Throws CliError naming every place tried.
std::string locateBundle(const std::string& explicitPath);

} // namespace hollowtap
