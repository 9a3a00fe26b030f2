// The tool as installed by the README's first command: a copy outside the
// build tree, which renders with the installed plug-in and says plainly when
// there is none.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "AudioFiles.hpp"
#include "RunTool.hpp"

namespace clitest {
namespace {

using nlohmann::json;

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

TEST(InstalledTool, RendersWithThePluginInstalledBesideItAndSaysWhenThereIsNone)
{
    ScratchFolder home;
    // The bin folder lies inside the scratch home, so installing never touches the home of the
    // user running the tests.
    const std::string bin = home / ".local/bin";
    const std::string install =
        std::string(HOLLOWTAP_CMAKE_COMMAND) + " -DSOURCE=" + quoted(executableUnderTest()) +
        " -DDESTINATION=" + quoted(bin) + " -P " + quoted(HOLLOWTAP_INSTALL_SCRIPT) + " >/dev/null";
    // Runs the install script in cmake's script mode (-P) with SOURCE and DESTINATION, and
    // discards its standard output; a nonzero exit stops the test, since every later step needs
    // the installed copy.
    ASSERT_EQ(std::system(install.c_str()), 0);
    const std::string installed = bin + "/hollowtap";
    struct stat status {};
    ASSERT_EQ(::stat(installed.c_str(), &status), 0);
    // The copy must be executable by others as well, not only by its owner.
    EXPECT_NE(status.st_mode & S_IXOTH, 0u);

    ScratchFolder work;
    writeAudio(work / "track.wav", bassAndTone(48000, 2, 0.2));
    const std::vector<std::string> render = {"render", "track.wav", "-o", "out.wav", "--json"};
    // Every run with this setup sees HOME pointing at the scratch home, so the tool searches that
    // home's plug-in folders and not the real ones.
    ToolSetup setup{{"HOME=" + home.path().string()}};
    // Runs the installed copy instead of the build-tree executable.
    setup.executable = installed;

    // A machine with the plug-in installed for everyone has no missing plug-in to report.
    const bool installedForEveryone = std::filesystem::exists("/usr/local/lib/vst3/Tavelin-Hollowtap.vst3") ||
                                      std::filesystem::exists("/usr/lib/vst3/Tavelin-Hollowtap.vst3");
    // The message must list both per-user locations under HOME, .local/lib/vst3 first and .vst3
    // second, and then point to the build script.
    if (!installedForEveryone) {
        const ToolResult missing = runTool(work.path(), render, setup);
        EXPECT_EQ(missing.status, 1);
        EXPECT_NE(missing.err.find("no Tavelin-Hollowtap.vst3 plug-in found (looked at \"" +
                                   (home / ".local/lib/vst3") + "/Tavelin-Hollowtap.vst3\", \"" +
                                   (home / ".vst3") + "/Tavelin-Hollowtap.vst3\""),
                  std::string::npos)
            << missing.err;
        EXPECT_NE(missing.err.find("install it with `bash scripts/build.sh`"), std::string::npos);
    }

    // Without HOME (cron, some service managers) the home folder comes from the password database.
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr) {
        // Copies the setup, clears its environment so HOME is not passed in again, and unsets HOME
        // in the shell so that a HOME inherited from the test process is gone too.
        ToolSetup homeless = setup;
        homeless.environment.clear();
        homeless.shellPrefix = "unset HOME; ";
        const ToolResult result =
            runTool(work.path(), {"render", "track.wav", "-o", "homeless.wav", "--json"}, homeless);
        // The tool is expected to look in .vst3 under the home directory from the password
        // database; whether the bundle is there depends on the machine running the test.
        const std::string bundle = std::string(user->pw_dir) + "/.vst3/Tavelin-Hollowtap.vst3";
        if (std::filesystem::exists(bundle))
            EXPECT_EQ(json::parse(result.out).at("plugin"), bundle) << result.err;
        else
            EXPECT_NE(result.err.find("\"" + bundle + "\""), std::string::npos) << result.err;
    }

    // Links the build-tree bundle into the scratch home's .vst3, so this last render must find it
    // and report that path in its JSON.
    std::filesystem::create_directories(home / ".vst3");
    std::filesystem::create_directory_symlink(HOLLOWTAP_BUNDLE_PATH, home / ".vst3/Tavelin-Hollowtap.vst3");
    const ToolResult found = runTool(work.path(), render, setup);
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(json::parse(found.out).at("plugin"), home / ".vst3/Tavelin-Hollowtap.vst3");
}

} // namespace
} // namespace clitest
