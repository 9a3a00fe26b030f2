/*
 * Runs the tool under test as a child process in a given folder and reports its exit status and
 * output. RunningTool's constructor builds one shell command, with every piece single-quoted, and
 * forks a child that execs it. wait polls that child, kills it once the limit passes, and then
 * reads standard output and error back from files in the object's own ScratchFolder. wait clears
 * the pid, so the destructor kills and reaps only a child that was never waited for.
 */
#include "RunTool.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace clitest {

namespace {

// Wraps text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so the shell takes every byte literally. For example, it's becomes 'it'\''s', and an
// empty string becomes '', which is one empty argument.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

std::string executableUnderTest()
{
    const char* other = std::getenv("HOLLOWTAP_CLI_UNDER_TEST");
    // The variable is used only when it is set and not empty; otherwise the built-in path is used.
    return other != nullptr && other[0] != '\0' ? other : HOLLOWTAP_EXECUTABLE;
}

// fCapture is declared before fCapturesOutput and is built before this body runs, so its folder
// already exists when the redirections name it.
RunningTool::RunningTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                         const ToolSetup& setup)
    : fCapturesOutput(setup.standardOutput.empty())
{
    // `exec` all the way down, so the process waited for is the tool itself. The
    // suppressions are read only by sanitizer builds: third-party caches that live until exit.
    std::string command =
        "cd " + shellQuoted(folder.string()) + " && " + setup.shellPrefix + "exec env " +
        shellQuoted("LSAN_OPTIONS=suppressions=" HOLLOWTAP_LSAN_SUPPRESSIONS ":print_suppressions=0");
    for (const std::string& entry : setup.environment)
        command += " " + shellQuoted(entry);
    command += " " + shellQuoted(setup.executable);
    for (const std::string& arg : args)
        command += " " + shellQuoted(arg);
    const std::string out = fCapturesOutput ? (fCapture / "out") : setup.standardOutput;
    // Standard error is always captured, even when standard output goes to a given file. Reading
    // from /dev/null keeps the tool from reading the test's own input.
    command += (setup.appendOutput ? " >>" : " >") + shellQuoted(out) + " 2>" +
               shellQuoted(fCapture / "err") + " </dev/null";

    fPid = ::fork();
    if (fPid < 0)
        throw std::runtime_error("cannot start the tool");
    if (fPid == 0) {
        // The test runner may hold signals back or ignore them; the tool starts as from a shell.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // SIGKILL and SIGSTOP refuse the change, and those failures are ignored.
        for (int number = 1; number < NSIG; ++number)
            ::signal(number, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

RunningTool::~RunningTool()
{
    if (fPid > 0) {
        ::kill(fPid, SIGKILL);
        ::waitpid(fPid, nullptr, 0);
    }
}

void RunningTool::signal(int number) const
{
    ::kill(fPid, number);
}

ToolResult RunningTool::wait(std::chrono::milliseconds limit)
{
    int raw = 0;
    // eventually calls waitpid with WNOHANG every 10 ms, and waitpid returns the pid only once the
    // child has ended.
    const bool ended = eventually([&] { return ::waitpid(fPid, &raw, WNOHANG) == fPid; }, limit);
    ToolResult result;
    // On a timeout, status stays -1 and signal stays 0, even though the tool was killed.
    if (!ended) {
        ::kill(fPid, SIGKILL);
        ::waitpid(fPid, &raw, 0);
    } else if (WIFEXITED(raw)) {
        result.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        result.signal = WTERMSIG(raw);
        // This matches what a shell reports: SIGTERM (15) gives 143.
        result.status = 128 + result.signal;
    }
    // Marks the child as reaped, so the destructor kills nothing, including a later process that
    // reuses the pid.
    fPid = -1;
    if (fCapturesOutput)
        result.out = slurp(fCapture.path() / "out");
    result.err = slurp(fCapture.path() / "err");
    return result;
}

ToolResult runTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const ToolSetup& setup)
{
    return RunningTool(folder, args, setup).wait(std::chrono::minutes(2));
}

ToolResult runTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment)
{
    return runTool(folder, args, ToolSetup{environment});
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "hollowtap-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    fPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fPath))
        names.push_back(entry.path().filename().string());
    // Sorted because directory order is unspecified and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace clitest
