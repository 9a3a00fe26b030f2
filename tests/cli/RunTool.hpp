// Runs the hollowtap executable in a scratch folder and captures what it says.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace clitest {

struct ToolResult {
    int status = -1; // exit status, or 128 + the signal that ended it, as a shell reports it
    int signal = 0;  // the signal that ended it, 0 when it exited
    std::string out; // standard output
    std::string err; // standard error
};

// The hollowtap this build made, or $HOLLOWTAP_CLI_UNDER_TEST: an older build,
// to show that a test fails without the change it comes with.
std::string executableUnderTest();

struct ToolSetup {
    std::vector<std::string> environment = {}; // extra "NAME=value" entries
    std::string standardOutput = {};           // a file to send standard output to; empty: captured
    std::string shellPrefix = {};              // shell commands before the tool, e.g. "ulimit -f 64; "
    std::string executable = executableUnderTest();
    bool appendOutput = false; // standardOutput opened as `>>` does, not `>`
};

ToolResult runTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const ToolSetup& setup = {});
// The same with extra "NAME=value" entries in the environment.
ToolResult runTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment);

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return fPath; }
    std::string operator/(const std::string& name) const { return (fPath / name).string(); }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path fPath;
};

// The tool running in the background, for tests that signal it or feed it.
class RunningTool {
public:
    RunningTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                const ToolSetup& setup = {});
    // Kills the tool if it still runs.
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    void signal(int number) const;
    // Waits for the end; after `limit` kills it and reports a status of -1.
    ToolResult wait(std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    pid_t fPid = -1;
    ScratchFolder fCapture; // outside the folder, so the folder holds only what the tool made
    bool fCapturesOutput;
};

// Polls `condition` until it holds or `limit` passes; returns whether it held.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace clitest

#include <thread>

template <typename Condition> bool clitest::eventually(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
