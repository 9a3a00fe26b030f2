#include "BundleLocator.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "CliError.hpp"

namespace hollowtap {

namespace {

constexpr const char* kSystemFolders[] = {"/usr/local/lib/vst3", "/usr/lib/vst3"};

bool exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::string executablePath()
{
    char executable[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0)
        return {};
    return std::string(executable, static_cast<size_t>(length));
}

bool runsFromBuildTree(const std::string& executable)
{
    const std::string buildTree = HOLLOWTAP_BUILD_DIR "/";
    return executable.compare(0, buildTree.size(), buildTree) == 0;
}

// Where `cmake --install` put the bundle for a tool installed under the same
// prefix: /usr/bin/hollowtap finds /usr/lib/vst3, /opt/x/bin/hollowtap /opt/x/lib/vst3.
std::string besideExecutable(const std::string& executable)
{
    const size_t slash = executable.rfind('/');
    if (slash == std::string::npos)
        return {};
    const std::string place = executable.substr(0, slash + 1) + HOLLOWTAP_VST3_DIR_FROM_BIN "/" + kBundleName;
    return std::filesystem::path(place).lexically_normal().string();
}

// $HOME, or where the password database says it is when HOME is unset (cron, some service managers).
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return {};
}

std::vector<std::string> candidates()
{
    std::vector<std::string> places;
    const auto add = [&places](const std::string& place) {
        if (!place.empty() && std::find(places.begin(), places.end(), place) == places.end())
            places.push_back(place);
    };
    const std::string executable = executablePath();
    if (runsFromBuildTree(executable))
        add(HOLLOWTAP_BUILD_BUNDLE);
    else if (!executable.empty())
        add(besideExecutable(executable));
    if (const std::string home = homeFolder(); !home.empty())
        add(home + "/.vst3/" + kBundleName);
    for (const char* folder : kSystemFolders)
        add(std::string(folder) + "/" + kBundleName);
    return places;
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

    std::string tried;
    for (const std::string& candidate : candidates()) {
        if (exists(candidate))
            return candidate;
        tried += (tried.empty() ? "\"" : ", \"") + candidate + "\"";
    }
    throw CliError(std::string("no ") + kBundleName + " plug-in found (looked at " + tried +
                   "); install it with `bash scripts/build.sh`, or pass --plugin PATH or set " +
                   kPluginEnvironmentVariable);
}

} // namespace hollowtap
