// Every kind of bad input ends with one line naming the problem, a non-zero
// exit, and no file written or left behind.
#include <gtest/gtest.h>

#include <fstream>

#include "AudioFiles.hpp"
#include "RunTool.hpp"

namespace clitest {
namespace {

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> messageParts; // each must appear in the one line
    std::vector<std::string> environment = {};
    int status = 1;
};

void PrintTo(const ErrorCase& error, std::ostream* os)
{
    *os << error.name;
}

class BadInput : public testing::TestWithParam<ErrorCase> {};

TEST_P(BadInput, FailsWithOneLineAndWritesNothing)
{
    const ErrorCase& error = GetParam();
    ScratchFolder folder;
    writeAudio(folder / "track.wav", bassAndTone(48000, 2, 0.2));
    writeAudio(folder / "lead.wav", kickBursts(48000, 2, 0.2));
    writeAudio(folder / "three.wav", sine(48000, 3, 0.1, 100.0, 0.1));
    writeAudio(folder / "existing.wav", sine(48000, 1, 0.1, 100.0, 0.1));
    std::ofstream(folder / "junk.wav") << "not audio at all";
    const std::vector<std::string> before = folder.entries();
    const auto existingSize = std::filesystem::file_size(folder / "existing.wav");

    const ToolResult result = runTool(folder.path(), error.args, error.environment);

    EXPECT_EQ(result.status, error.status) << result.err;
    EXPECT_EQ(result.out, "");
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_EQ(result.err.rfind("hollowtap: error: ", 0), 0u) << result.err;
    for (const std::string& part : error.messageParts)
        EXPECT_NE(result.err.find(part), std::string::npos) << "missing \"" << part << "\" in " << result.err;
    EXPECT_EQ(folder.entries(), before) << "a file was written or left behind";
    EXPECT_EQ(std::filesystem::file_size(folder / "existing.wav"), existingSize);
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
        ErrorCase{"MissingTrack",
                  {"render", "absent.wav", "-o", "out.wav"},
                  {"track file \"absent.wav\"", "No such file"}},
        ErrorCase{"MissingLead",
                  {"render", "track.wav", "--sidechain", "absent.wav", "-o", "out.wav"},
                  {"sidechain file \"absent.wav\"", "No such file"}},
        ErrorCase{"UnreadableTrack",
                  {"render", "junk.wav", "-o", "out.wav"},
                  {"cannot read track file \"junk.wav\""}},
        ErrorCase{"FolderAsTrack", {"render", ".", "-o", "out.wav"}, {"track file \".\" is a folder"}},
        ErrorCase{"ThreeChannels",
                  {"render", "three.wav", "-o", "out.wav"},
                  {"\"three.wav\" has 3 channels", "mono or stereo"}},
        ErrorCase{"ThreeChannelLead",
                  {"render", "track.wav", "--sidechain", "three.wav", "-o", "out.wav"},
                  {"sidechain file \"three.wav\" has 3 channels"}},
        ErrorCase{"UnknownSymbol",
                  renderWith({"--set", "treshold=-30"}),
                  {"unknown parameter \"treshold\"", "frequency, width, threshold", "key_gain, link"}},
        ErrorCase{
            "MeterSymbol", renderWith({"--set", "reduction=3"}), {"\"reduction\" is a read-only meter"}},
        ErrorCase{
            "NotANumber", renderWith({"--set", "threshold=loud"}), {"threshold", "\"loud\" is not a number"}},
        ErrorCase{"NotFinite", renderWith({"--set", "ratio=inf"}), {"\"inf\" is not a number"}},
        ErrorCase{"NoEquals", renderWith({"--set", "threshold"}), {"--set needs SYMBOL=VALUE"}},
        ErrorCase{"UnknownProgram",
                  renderWith({"--program", "Trance gate"}),
                  {"unknown program \"Trance gate\"", "\"01 - Kick / 808\"", "\"06 - Inicio neutro\""}},
        ErrorCase{"ProgramNumberOutOfRange", renderWith({"--program", "7"}), {"unknown program \"7\""}},
        ErrorCase{"OutputIsTrack",
                  {"render", "track.wav", "-o", "./track.wav", "--force"},
                  {"output \"./track.wav\" is the input \"track.wav\""}},
        ErrorCase{"OutputIsLead",
                  {"render", "track.wav", "--sidechain", "lead.wav", "-o", "lead.wav", "--force"},
                  {"is the input \"lead.wav\""}},
        ErrorCase{
            "PlotIsTrack", renderWith({"--plot", "track.wav", "--force"}), {"is the input \"track.wav\""}},
        ErrorCase{"ExistingOutput",
                  {"render", "track.wav", "-o", "existing.wav"},
                  {"\"existing.wav\" already exists", "--force"}},
        ErrorCase{"MissingOutputFolder",
                  {"render", "track.wav", "-o", "nowhere/out.wav"},
                  {"output folder \"nowhere\" does not exist"}},
        ErrorCase{"PluginMissing",
                  renderWith({"--plugin", "/nonexistent/Tavelin-Hollowtap.vst3"}),
                  {"\"/nonexistent/Tavelin-Hollowtap.vst3\" (from --plugin) does not exist"}},
        ErrorCase{"PluginNotABundle",
                  kRenderToOut,
                  {"cannot load the plug-in \"junk.wav\""},
                  {"HOLLOWTAP_PLUGIN=junk.wav"}},
        ErrorCase{"NoOutputGiven", {"render", "track.wav"}, {"-o OUT"}, {}, 2},
        ErrorCase{"UnknownOption", renderWith({"--loud"}), {"unknown option \"--loud\""}, {}, 2},
        ErrorCase{"UnknownCommand", {"mix"}, {"unknown command \"mix\""}, {}, 2}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace clitest
