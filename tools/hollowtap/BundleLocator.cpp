#include "BundleLocator.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "CliError.hpp"

namespace hollowtap {

namespace {

bool exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

} // namespace

std::string locateBundle(const std::string& explicitPath)
{
    if (!explicitPath.empty()) {
        if (!exists(explicitPath))
            throw CliError("plug-in \"" + explicitPath + "\" (from --plugin) does not exist");
        return explicitPath;
    }
    if (const char* fromEnvironment = std::getenv(kPluginEnvironmentVariable);
        fromEnvironment != nullptr && fromEnvironment[0] != '\0') {
        if (!exists(fromEnvironment))
            throw CliError(std::string("plug-in \"") + fromEnvironment + "\" (from " +
                           kPluginEnvironmentVariable + ") does not exist");
        return fromEnvironment;
    }

    std::vector<std::string> candidates = {HOLLOWTAP_BUILD_BUNDLE};
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        candidates.push_back(std::string(home) + "/.vst3/Tavelin-Hollowtap.vst3");
    std::string tried;
    for (const std::string& candidate : candidates) {
        if (exists(candidate))
            return candidate;
        tried += (tried.empty() ? "\"" : ", \"") + candidate + "\"";
    }
    throw CliError("no Tavelin-Hollowtap.vst3 plug-in found (tried " + tried +
                   "); build it with "
                   "`cmake --build build`, or pass --plugin PATH or set " +
                   kPluginEnvironmentVariable);
}

} // namespace hollowtap
