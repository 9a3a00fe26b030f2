// Every kind of bad input ends with one line naming the problem, the exit
// status the guide gives (2 for a malformed command line, 1 for a render that
// cannot be done), and no file written or left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "AudioFiles.hpp"
#include "RunTool.hpp"

namespace clitest {
namespace {

constexpr int kFailed = 1;
constexpr int kMalformed = 2;

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> messageParts; // each must appear in the one line
    std::vector<std::string> environment = {};
    std::string shellPrefix = {};
};

void PrintTo(const ErrorCase& error, std::ostream* os)
{
    *os << error.name;
}

// A folder with inputs, an existing output, and names that lead to other
// kinds of files: links to the inputs, a FIFO, a device, a folder.
void makeFixture(const ScratchFolder& folder)
{
    writeAudio(folder / "track.wav", bassAndTone(48000, 2, 0.2));
    writeAudio(folder / "lead.wav", kickBursts(48000, 2, 0.2));
    writeAudio(folder / "three.wav", sine(48000, 3, 0.1, 100.0, 0.1));
    writeAudio(folder / "existing.wav", sine(48000, 1, 0.1, 100.0, 0.1));
    std::ofstream(folder / "junk.wav") << "not audio at all";
    ::link((folder / "existing.wav").c_str(), (folder / "existing.png").c_str());
    ::symlink("track.wav", (folder / "track-link.wav").c_str());
    ::symlink("/dev/null", (folder / "null.wav").c_str());
    ::mkfifo((folder / "pipe.wav").c_str(), 0666);
    ::mkdir((folder / "folder.wav").c_str(), 0777);
    // Headers whose sample rate (32 bits at byte 24 of a plain WAV) makes no sense.
    for (const auto& [name, rate] :
         {std::pair<const char*, uint32_t>{"rate-0.wav", 0u}, {"rate-4g.wav", 4000000000u}}) {
        Audio audio = sine(48000, 2, 0.1, 100.0, 0.1);
        audio.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        writeAudio(folder / name, audio);
        std::fstream file(folder / name, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(24);
        const char bytes[4] = {static_cast<char>(rate), static_cast<char>(rate >> 8),
                               static_cast<char>(rate >> 16), static_cast<char>(rate >> 24)};
        file.write(bytes, 4);
    }
}

class BadInput : public testing::TestWithParam<ErrorCase> {};

TEST_P(BadInput, FailsWithOneLineAndWritesNothing)
{
    const ErrorCase& error = GetParam();
    ScratchFolder folder;
    makeFixture(folder);
    const std::vector<std::string> before = folder.entries();
    const auto existingSize = std::filesystem::file_size(folder / "existing.wav");

    const ToolResult result =
        runTool(folder.path(), error.args, ToolSetup{error.environment, {}, error.shellPrefix});

    EXPECT_EQ(result.status, error.status) << result.err;
    EXPECT_EQ(result.out, "");
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_EQ(result.err.rfind("hollowtap: error: ", 0), 0u) << result.err;
    for (const std::string& part : error.messageParts)
        EXPECT_NE(result.err.find(part), std::string::npos) << "missing \"" << part << "\" in " << result.err;
    EXPECT_EQ(folder.entries(), before) << "a file was written or left behind";
    EXPECT_EQ(std::filesystem::file_size(folder / "existing.wav"), existingSize);
    EXPECT_EQ(std::filesystem::status(folder / "pipe.wav").type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(std::filesystem::symlink_status(folder / "null.wav").type(),
              std::filesystem::file_type::symlink);
}

const std::vector<std::string> kRenderToOut = {"render",   "track.wav", "--sidechain",
                                               "lead.wav", "-o",        "out.wav"};

std::vector<std::string> renderWith(std::vector<std::string> extra)
{
    std::vector<std::string> args = kRenderToOut;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    testing::Values(
        // Inputs that cannot be rendered.
        ErrorCase{"MissingTrack",
                  {"render", "absent.wav", "-o", "out.wav"},
                  kFailed,
                  {"track file \"absent.wav\"", "No such file"}},
        ErrorCase{"MissingLead",
                  {"render", "track.wav", "--sidechain", "absent.wav", "-o", "out.wav"},
                  kFailed,
                  {"sidechain file \"absent.wav\"", "No such file"}},
        ErrorCase{"UnreadableTrack",
                  {"render", "junk.wav", "-o", "out.wav"},
                  kFailed,
                  {"cannot read track file \"junk.wav\""}},
        ErrorCase{
            "FolderAsTrack", {"render", ".", "-o", "out.wav"}, kFailed, {"track file \".\" is a folder"}},
        ErrorCase{"ThreeChannels",
                  {"render", "three.wav", "-o", "out.wav"},
                  kFailed,
                  {"\"three.wav\" has 3 channels", "mono or stereo"}},
        ErrorCase{"HeaderRateOfZero",
                  {"render", "rate-0.wav", "-o", "out.wav"},
                  kFailed,
                  {"track file \"rate-0.wav\" has a sample rate of 0 Hz; hollowtap takes 8000 to 768000 Hz"}},
        ErrorCase{"HeaderRateOfFourGigahertz",
                  {"render", "track.wav", "--sidechain", "rate-4g.wav", "-o", "out.wav"},
                  kFailed,
                  {"sidechain file \"rate-4g.wav\" has a sample rate of 4000000000 Hz"}},
        ErrorCase{"ThreeChannelLead",
                  {"render", "track.wav", "--sidechain", "three.wav", "-o", "out.wav"},
                  kFailed,
                  {"sidechain file \"three.wav\" has 3 channels"}},
        ErrorCase{"TrackAfterEndOfOptions",
                  {"render", "-o", "out.wav", "--", "-track.wav"},
                  kFailed,
                  {"track file \"-track.wav\"", "No such file"}},
        // Outputs that would destroy something.
        ErrorCase{"OutputIsTrack",
                  {"render", "track.wav", "-o", "./track.wav", "--force"},
                  kFailed,
                  {"-o \"./track.wav\" is the same file as the track file \"track.wav\""}},
        ErrorCase{"OutputLinksToTrack",
                  {"render", "track.wav", "-o", "track-link.wav", "--force"},
                  kFailed,
                  {"-o \"track-link.wav\" is the same file as the track file \"track.wav\""}},
        ErrorCase{"OutputIsLead",
                  {"render", "track.wav", "--sidechain", "lead.wav", "-o", "lead.wav", "--force"},
                  kFailed,
                  {"is the same file as the sidechain file \"lead.wav\""}},
        ErrorCase{"PictureIsTheOutputUnderAnotherName",
                  {"render", "track.wav", "-o", "existing.wav", "--plot", "existing.png", "--force"},
                  kFailed,
                  {"--plot \"existing.png\" is the same file as -o \"existing.wav\""}},
        ErrorCase{"ExistingOutput",
                  {"render", "track.wav", "-o", "existing.wav"},
                  kFailed,
                  {"-o \"existing.wav\" already exists", "--force"}},
        ErrorCase{"ExistingPicture",
                  renderWith({"--plot", "existing.png"}),
                  kFailed,
                  {"--plot \"existing.png\" already exists", "--force"}},
        ErrorCase{"OutputIsAFifo",
                  {"render", "track.wav", "-o", "pipe.wav", "--force"},
                  kFailed,
                  {"-o \"pipe.wav\" is a FIFO (named pipe); hollowtap replaces regular files only"}},
        ErrorCase{"OutputIsADevice",
                  {"render", "track.wav", "-o", "null.wav", "--force"},
                  kFailed,
                  {"-o \"null.wav\" is a character device; hollowtap replaces regular files only"}},
        ErrorCase{"OutputIsAFolder",
                  {"render", "track.wav", "-o", "folder.wav", "--force"},
                  kFailed,
                  {"-o \"folder.wav\" is a folder"}},
        ErrorCase{"MissingOutputFolder",
                  {"render", "track.wav", "-o", "nowhere/out.wav"},
                  kFailed,
                  {"output folder \"nowhere\" does not exist"}},
        // The system says no: a thread cannot start. Stacks of 1 GB within 0.6,
        // 1.5 or 2.5 GB of address space: the first, second or third side
        // thread finds no room, after the output was begun.
        ErrorCase{
            "FirstThreadCannotStart",
            kRenderToOut,
            kFailed,
            {"cannot start the threads that read and write the files: Resource temporarily unavailable"},
            {},
            "ulimit -s 1000000; ulimit -v 600000; "},
        ErrorCase{"SecondThreadCannotStart",
                  kRenderToOut,
                  kFailed,
                  {"cannot start the threads that read and write the files"},
                  {},
                  "ulimit -s 1000000; ulimit -v 1500000; "},
        ErrorCase{"ThirdThreadCannotStart",
                  kRenderToOut,
                  kFailed,
                  {"cannot start the threads that read and write the files"},
                  {},
                  "ulimit -s 1000000; ulimit -v 2500000; "},
        // The plug-in.
        ErrorCase{"PluginMissing",
                  renderWith({"--plugin", "/nonexistent/Tavelin-Hollowtap.vst3"}),
                  kFailed,
                  {"\"/nonexistent/Tavelin-Hollowtap.vst3\" (from --plugin) does not exist"}},
        ErrorCase{"PluginNotABundle",
                  kRenderToOut,
                  kFailed,
                  {"cannot load the plug-in \"junk.wav\""},
                  {"HOLLOWTAP_PLUGIN=junk.wav"}},
        // Malformed command lines.
        ErrorCase{"UnknownSymbol",
                  renderWith({"--set", "treshold=-30"}),
                  kMalformed,
                  {"unknown parameter \"treshold\"", "frequency, width, threshold", "key_gain, link"}},
        ErrorCase{"MeterSymbol",
                  renderWith({"--set", "reduction=3"}),
                  kMalformed,
                  {"\"reduction\" is a read-only meter"}},
        ErrorCase{"NotANumber",
                  renderWith({"--set", "threshold=loud"}),
                  kMalformed,
                  {"threshold", "\"loud\" is not a number"}},
        ErrorCase{"NotFinite", renderWith({"--set", "ratio=inf"}), kMalformed, {"\"inf\" is not a number"}},
        ErrorCase{"NoEquals", renderWith({"--set", "threshold"}), kMalformed, {"--set needs SYMBOL=VALUE"}},
        ErrorCase{"UnknownProgram",
                  renderWith({"--program", "Trance gate"}),
                  kMalformed,
                  {"unknown program \"Trance gate\"", "\"01 - Kick / 808\"", "\"06 - Inicio neutro\""}},
        ErrorCase{
            "ProgramNumberOutOfRange", renderWith({"--program", "7"}), kMalformed, {"unknown program \"7\""}},
        ErrorCase{"AmbiguousProgram",
                  renderWith({"--program", "s"}),
                  kMalformed,
                  {"program \"s\" could be \"03 - Snare / instrumentos\", \"05 - Separacion suave\""}},
        ErrorCase{"SourceNeitherTrackNorSidechain",
                  renderWith({"--source", "both"}),
                  kMalformed,
                  {"--source takes \"track\" or \"sidechain\""}},
        ErrorCase{"OutputExtensionNotWritable",
                  {"render", "track.wav", "-o", "out.m4a"},
                  kMalformed,
                  {"cannot write \"out.m4a\"", ".wav, .aif, .aiff, .flac", ".opus, .mp3"}},
        ErrorCase{"OutputWithoutExtension",
                  {"render", "track.wav", "-o", "out"},
                  kMalformed,
                  {"cannot write \"out\""}},
        ErrorCase{"PictureNotPng",
                  renderWith({"--plot", "plot.wav"}),
                  kMalformed,
                  {"--plot draws a PNG picture", "\"plot.wav\""}},
        ErrorCase{"OutputToStandardOutput",
                  {"render", "track.wav", "-o", "-"},
                  kMalformed,
                  {"hollowtap writes files, not standard output"}},
        ErrorCase{"TrackFromStandardInput",
                  {"render", "-", "-o", "out.wav"},
                  kMalformed,
                  {"hollowtap reads files, not standard input"}},
        ErrorCase{"NoOutputGiven",
                  {"render", "track.wav"},
                  kMalformed,
                  {"-o OUT", "(see hollowtap render --help)"}},
        ErrorCase{"UnknownOption", renderWith({"--loud"}), kMalformed, {"unknown option \"--loud\""}},
        ErrorCase{"ArgumentAfterEndOfOptions",
                  {"render", "track.wav", "--", "-o", "out.wav"},
                  kMalformed,
                  {"unexpected argument \"-o\""}},
        ErrorCase{"OutputTwice",
                  renderWith({"-o", "other.wav"}),
                  kMalformed,
                  {"-o is given twice; render takes one"}},
        ErrorCase{"SidechainTwice",
                  renderWith({"--sidechain", "track.wav"}),
                  kMalformed,
                  {"--sidechain is given twice"}},
        ErrorCase{"ListingWithArguments", {"params", "all"}, kMalformed, {"params takes no arguments"}},
        ErrorCase{"VersionWithArguments", {"--version", "foo"}, kMalformed, {"--version takes no arguments"}},
        ErrorCase{"HelpOnUnknownCommand", {"help", "mix"}, kMalformed, {"help takes one of render"}},
        ErrorCase{
            "UnknownCommand", {"mix"}, kMalformed, {"unknown command \"mix\"", "(see hollowtap --help)"}},
        ErrorCase{"NoCommand", {}, kMalformed, {"no command given"}}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

struct HelpCase {
    const char* name;
    std::vector<std::string> args;
    std::string firstLine;
};

void PrintTo(const HelpCase& help, std::ostream* os)
{
    *os << help.name;
}

class Help : public testing::TestWithParam<HelpCase> {};

TEST_P(Help, IsPrintedOnStandardOutputWithStatusZero)
{
    const HelpCase& help = GetParam();
    ScratchFolder folder;
    const ToolResult result = runTool(folder.path(), help.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), help.firstLine);
    EXPECT_TRUE(folder.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Help,
    testing::Values(HelpCase{"Overview", {"--help"}, "Usage: hollowtap COMMAND [ARGUMENTS]"},
                    HelpCase{"OverviewShort", {"-h"}, "Usage: hollowtap COMMAND [ARGUMENTS]"},
                    HelpCase{"HelpCommand", {"help"}, "Usage: hollowtap COMMAND [ARGUMENTS]"},
                    HelpCase{"HelpOnRender",
                             {"help", "render"},
                             "Usage: hollowtap render TRACK [--sidechain LEAD] -o OUT [OPTIONS]"},
                    HelpCase{"RenderHelp",
                             {"render", "--help"},
                             "Usage: hollowtap render TRACK [--sidechain LEAD] -o OUT [OPTIONS]"},
                    HelpCase{"RenderHelpAmongArguments",
                             {"render", "track.wav", "-h", "-o", "out.wav"},
                             "Usage: hollowtap render TRACK [--sidechain LEAD] -o OUT [OPTIONS]"},
                    HelpCase{"DemoHelp", {"demo", "--help"}, "Usage: hollowtap demo [DIR] [--plugin PATH]"},
                    HelpCase{"ParamsHelp", {"params", "--help"}, "Usage: hollowtap params"},
                    HelpCase{"ProgramsHelp", {"programs", "-h"}, "Usage: hollowtap programs"},
                    HelpCase{"Version", {"--version"}, "hollowtap " HOLLOWTAP_VERSION}),
    [](const testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace clitest
