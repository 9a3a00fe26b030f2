#include "BundleLocator.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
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

bool runsFromBuildTree()
{
    char executable[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0)
        return false;
    const std::string path(executable, static_cast<size_t>(length));
    const std::string buildTree = HOLLOWTAP_BUILD_DIR "/";
    return path.compare(0, buildTree.size(), buildTree) == 0;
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
    if (runsFromBuildTree())
        places.push_back(HOLLOWTAP_BUILD_BUNDLE);
    if (const std::string home = homeFolder(); !home.empty())
        places.push_back(home + "/.vst3/" + kBundleName);
    for (const char* folder : kSystemFolders)
        places.push_back(std::string(folder) + "/" + kBundleName);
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
