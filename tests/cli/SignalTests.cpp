// A render stopped by a signal (Ctrl-C, a closed terminal, kill) at any point
// removes what it began and ends by that signal; and a render never replaces
// an output that another program made while it ran, unless told to.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <fstream>

#include "AudioFiles.hpp"
#include "FifoFeeder.hpp"
#include "OutputFile.hpp"
#include "RunTool.hpp"
#include "SignalCleanup.hpp"

namespace clitest {
namespace {

bool hasPartialFile(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".partial-") != std::string::npos)
            return true;
    return false;
}

bool hasPartialFile(const ScratchFolder& folder)
{
    return hasPartialFile(folder.path());
}

// A WAV track whose first quarter reaches the tool through a FIFO at once and
// the rest only on finish(): the tool has begun its output and waits for more.
struct StalledTrack {
    explicit StalledTrack(const ScratchFolder& folder)
    {
        writeAudio(folder / "source.wav", bassAndTone(48000, 2, 4.0));
        const std::vector<char> bytes = fileBytes(folder / "source.wav");
        std::filesystem::remove(folder / "source.wav");
        feeder = std::make_unique<FifoFeeder>(folder / "track.wav", bytes, bytes.size() / 4);
    }
    std::unique_ptr<FifoFeeder> feeder;
};

struct SignalCase {
    int number;
    const char* name;
};

void PrintTo(const SignalCase& signal, std::ostream* os)
{
    *os << signal.name;
}

class StoppedRender : public testing::TestWithParam<SignalCase> {};

TEST_P(StoppedRender, RemovesItsUnfinishedOutputAndEndsByTheSignal)
{
    const SignalCase& signal = GetParam();
    ScratchFolder folder;
    StalledTrack track(folder);
    RunningTool tool(folder.path(), {"render", "track.wav", "-o", "out.wav", "--plot", "out.png"});
    ASSERT_TRUE(eventually([&] { return hasPartialFile(folder); })) << "the render never began its output";

    tool.signal(signal.number);
    const ToolResult result = tool.wait(std::chrono::seconds(5));

    EXPECT_EQ(result.signal, signal.number) << "status " << result.status << ": " << result.err;
    EXPECT_EQ(result.status, 128 + signal.number);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"track.wav"}) << "something was left behind";
    EXPECT_NE(result.err.find(std::string("interrupted (") + signal.name + "); no output written"),
              std::string::npos)
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedRender,
                         testing::Values(SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGTERM, "SIGTERM"},
                                         SignalCase{SIGHUP, "SIGHUP"}, SignalCase{SIGPIPE, "SIGPIPE"}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

class WaitingForATrack : public testing::TestWithParam<SignalCase> {};

TEST_P(WaitingForATrack, ThatNobodyWritesStillStopsOnASignal)
{
    const SignalCase& signal = GetParam();
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo((folder / "track.wav").c_str(), 0666), 0);
    RunningTool tool(folder.path(), {"render", "track.wav", "-o", "out.wav"});
    // Long enough to be blocked opening the FIFO, which has no writer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    tool.signal(signal.number);
    const ToolResult result = tool.wait(std::chrono::seconds(5));

    EXPECT_EQ(result.signal, signal.number) << "status " << result.status << ": " << result.err;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"track.wav"});
}

INSTANTIATE_TEST_SUITE_P(Signals, WaitingForATrack,
                         testing::Values(SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGTERM, "SIGTERM"}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

// The output folder moved while the render runs: what the render began is
// removed from it wherever it went, whether the render ends or is stopped,
// and nothing is written under the name the folder had.
class MovedOutputFolder : public testing::TestWithParam<SignalCase> {};

TEST_P(MovedOutputFolder, KeepsNoPartialFileWhereverTheFolderWent)
{
    const SignalCase& stop = GetParam();
    ScratchFolder folder;
    StalledTrack track(folder);
    std::filesystem::create_directory(folder / "out");
    RunningTool tool(folder.path(), {"render", "track.wav", "-o", "out/x.wav", "--plot", "out/x.png"});
    ASSERT_TRUE(eventually([&] { return hasPartialFile(folder / "out"); }))
        << "the render never began its output";

    std::filesystem::rename(folder / "out", folder / "moved");
    if (stop.number != 0)
        tool.signal(stop.number);
    else
        track.feeder->finish();
    const ToolResult result = tool.wait();

    EXPECT_TRUE(std::filesystem::is_empty(folder / "moved")) << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    if (stop.number != 0) {
        EXPECT_EQ(result.signal, stop.number) << result.err;
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("the output folder \"out\" was moved or replaced while rendering; nothing "
                                  "was written to \"out/x.wav\""),
                  std::string::npos)
            << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, MovedOutputFolder,
                         testing::Values(SignalCase{0, "Finished"}, SignalCase{SIGTERM, "SIGTERM"}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ConcurrentOutput, AnOutputThatAppearsWhileRenderingIsLeftAloneAndTheRenderFails)
{
    ScratchFolder folder;
    StalledTrack track(folder);
    RunningTool tool(folder.path(), {"render", "track.wav", "-o", "out.wav", "--plot", "out.png"});
    ASSERT_TRUE(eventually([&] { return hasPartialFile(folder); }));
    // Another render, or another program, finishes first.
    std::ofstream(folder / "out.wav") << "theirs";
    track.feeder->finish();
    const ToolResult result = tool.wait();

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("output \"out.wav\" appeared while rendering"), std::string::npos)
        << result.err;
    std::ifstream theirs(folder / "out.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"out.wav", "track.wav"}));
}

TEST(ConcurrentOutput, ForceReplacesAnOutputThatAppearedWhileRendering)
{
    ScratchFolder folder;
    StalledTrack track(folder);
    RunningTool tool(folder.path(), {"render", "track.wav", "-o", "out.wav", "--force"});
    ASSERT_TRUE(eventually([&] { return hasPartialFile(folder); }));
    std::ofstream(folder / "out.wav") << "theirs";
    track.feeder->finish();
    const ToolResult result = tool.wait();

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readAudio(folder / "out.wav").frames(), static_cast<size_t>(4 * 48000));
}

// The progress line on a terminal 40 columns wide that knows no escape codes
// (TERM=dumb), under `script`, which gives the tool a terminal: every redraw
// fits on one line, so none wraps onto the next, and none uses an escape code.
TEST(Progress, FitsTheTerminalsWidthAndUsesNoEscapeCodesWhereTheyAreUnknown)
{
    ScratchFolder folder;
    StalledTrack track(folder);
    const std::string wrapper = folder / "on-a-dumb-terminal";
    std::ofstream(wrapper) << "#!/bin/sh\nexec script -qefc \"stty cols 40 rows 20; exec env TERM=dumb '"
                           << executableUnderTest() << "' render track.wav -o out.wav\" /dev/null\n";
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    ToolSetup setup;
    setup.executable = wrapper;
    RunningTool tool(folder.path(), {}, setup);
    ASSERT_TRUE(eventually([&] { return hasPartialFile(folder); }));
    // Long enough for the bar to appear once the rest arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    track.feeder->finish();
    const ToolResult result = tool.wait();

    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out.find('\033'), std::string::npos) << result.out;
    bool drawn = false;
    std::string piece;
    for (const char c : result.out + "\n") {
        if (c != '\r' && c != '\n') {
            piece += c;
            continue;
        }
        if (piece.rfind("rendering ", 0) == 0) {
            drawn = true;
            EXPECT_LE(piece.size(), 39u) << piece;
        }
        piece.clear();
    }
    EXPECT_TRUE(drawn) << "no progress line was drawn:\n" << result.out;
}

// The handler's own words once files are complete: what was written, not "no output".
TEST(SignalCleanup, SaysWhatWasWrittenAndRemovesOnlyWhatIsUnfinished)
{
    ScratchFolder folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int err = ::open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        hollowtap::installSignalCleanup();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        {
            hollowtap::OutputFile done(folder / "done.wav", false);
            hollowtap::commitOutputs({&done});
        }
        hollowtap::OutputFile unfinished(folder / "unfinished.wav", false);
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    ASSERT_TRUE(WIFSIGNALED(raw));
    EXPECT_EQ(WTERMSIG(raw), SIGTERM);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"done.wav", "err"}));
    std::ifstream err(folder / "err");
    const std::string said(std::istreambuf_iterator<char>(err), {});
    EXPECT_EQ(said, "hollowtap: interrupted (SIGTERM); already written: \"" + (folder / "done.wav") + "\"\n");
}

} // namespace
} // namespace clitest
