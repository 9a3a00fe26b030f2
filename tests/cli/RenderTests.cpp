// Renders through the tool equal renders through the host, and what the tool
// reports about them is what the plug-in measured.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "HostRender.hpp"
#include "ParameterTable.hpp"
#include "RunTool.hpp"

namespace clitest {
namespace {

using nlohmann::json;
using namespace tavelin;

// Length of every scene's track and lead: 72000 frames at 48 kHz.
constexpr double kSeconds = 1.5;

// One scene: the tool arguments, whether lead.wav is passed as sidechain, and the program and
// parameter values that make the host render match.
struct SceneCase {
    const char* name;
    std::vector<std::string> arguments; // after TRACK and -o OUT
    bool withLead;
    std::optional<int> program; // as the host chooses it
    // Pairs of parameter index and value, set on the host after the program.
    std::vector<std::pair<unsigned, double>> values;
};

void PrintTo(const SceneCase& scene, std::ostream* os)
{
    *os << scene.name;
}

class RenderMatchesHost : public testing::TestWithParam<SceneCase> {};

// Renders through the tool, then through renderWithHost with the same track, lead, program and
// values, and requires identical samples and a reported reduction that matches the host's.
TEST_P(RenderMatchesHost, OutputAndReportedReductionEqualTheHostRender)
{
    const SceneCase& scene = GetParam();
    ScratchFolder folder;
    const Audio track = bassAndTone(48000, 2, kSeconds);
    const Audio lead = kickBursts(48000, 2, kSeconds);
    writeAudio(folder / "track.wav", track);
    writeAudio(folder / "lead.wav", lead);

    std::vector<std::string> args = {"render", "track.wav", "-o", "out.wav", "--json"};
    // Without a lead, the host gets an empty Audio, so neither side has a sidechain signal.
    if (scene.withLead)
        args.insert(args.end(), {"--sidechain", "lead.wav"});
    args.insert(args.end(), scene.arguments.begin(), scene.arguments.end());
    const ToolResult result = runTool(folder.path(), args);
    ASSERT_EQ(result.status, 0) << result.err;

    const HostRenderResult reference =
        renderWithHost(track, scene.withLead ? lead : Audio{}, scene.program, scene.values);
    const Audio rendered = readAudio(folder / "out.wav");
    ASSERT_EQ(rendered.channels.size(), 2u);
    ASSERT_EQ(rendered.frames(), track.frames());
    // Exact float comparison with ASSERT_EQ: the first differing sample stops the test and names
    // its channel and frame.
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < track.frames(); ++i)
            ASSERT_EQ(rendered.channels[ch][i], reference.output.channels[ch][i])
                << "channel " << ch << " frame " << i;

    const json summary = json::parse(result.out);
    // Guards the scene itself: if nothing ducked, matching a near-zero reduction would prove
    // little.
    EXPECT_GT(reference.largestReductionDb, 0.5f) << "the scene should duck";
    EXPECT_NEAR(summary.at("largest_reduction_db").get<double>(), reference.largestReductionDb, 1e-4);
    EXPECT_EQ(summary.at("frames").get<int64_t>(), static_cast<int64_t>(track.frames()));
    EXPECT_EQ(summary.at("sample_rate").get<int>(), 48000);
    const double ducked = summary.at("ducked_percent").get<double>();
    EXPECT_GT(ducked, 0.0);
    EXPECT_LE(ducked, 100.0);
    EXPECT_TRUE(summary.at("clipped_samples").is_null()) << "float output cannot clip";
    // The expected peak is 0.3 + 0.15 = 0.45, and 20·log10(0.45) is about -6.94 dBFS; the
    // tolerance is 0.1 dB.
    EXPECT_NEAR(summary.at("track_peak_dbfs").get<double>(), 20 * std::log10(0.3 + 0.15), 0.1);
}

// --program 2 on the command line is host program 1, so the tool counts programs from 1 and the
// host from 0; the program given by name is host program 3, listed as 04. The last scene passes no
// lead and sets source to 1, so the detector hears the track.
INSTANTIATE_TEST_SUITE_P(
    Scenes, RenderMatchesHost,
    testing::Values(
        SceneCase{"Defaults", {}, true, std::nullopt, {}},
        SceneCase{"VoiceProgramWithChanges",
                  {"--program", "2", "--set", "threshold=-40", "--set", "depth=12", "--set", "frequency=90"},
                  true,
                  1,
                  {{kThreshold, -40}, {kDepth, 12}, {kFrequency, 90}}},
        SceneCase{"FullBandProgramByName", {"--program", "Bombeo de banda completa"}, true, 3, {}},
        SceneCase{"DetectorOnTheTrackItself",
                  {"--set", "threshold=-20"},
                  false,
                  std::nullopt,
                  {{kSource, 1}, {kThreshold, -20}}}),
    [](const testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    std::string given;      // an assignment the plug-in would limit or round
    std::string notice;     // what the tool says about it
    std::string equivalent; // the value the plug-in ends up with
};

void PrintTo(const LimitCase& limit, std::ostream* os)
{
    *os << limit.given;
}

class OutOfRangeValues : public testing::TestWithParam<LimitCase> {};

// Renders once with the out-of-range assignment and once with the value the plug-in ends up with;
// both outputs must be the same audio, and only the first run prints a notice.
TEST_P(OutOfRangeValues, AreLimitedAsThePluginDoesAndSaidSo)
{
    const LimitCase& limit = GetParam();
    ScratchFolder folder;
    writeAudio(folder / "track.wav", bassAndTone(48000, 2, 0.5));
    writeAudio(folder / "lead.wav", kickBursts(48000, 2, 0.5));

    const ToolResult given = runTool(folder.path(), {"render", "track.wav", "--sidechain", "lead.wav", "-o",
                                                     "given.wav", "--json", "--set", limit.given});
    const ToolResult equivalent = runTool(folder.path(), {"render", "track.wav", "--sidechain", "lead.wav",
                                                          "-o", "equivalent.wav", "--set", limit.equivalent});
    ASSERT_EQ(given.status, 0) << given.err;
    ASSERT_EQ(equivalent.status, 0) << equivalent.err;
    EXPECT_NE(given.err.find(limit.notice), std::string::npos) << given.err;
    // The equivalent value is within range or already whole, so it draws no notice and standard
    // error stays empty.
    EXPECT_EQ(equivalent.err, "");

    const Audio a = readAudio(folder / "given.wav");
    const Audio b = readAudio(folder / "equivalent.wav");
    EXPECT_EQ(a.channels, b.channels);
    // Splits the equivalent at '=' into a name and a number; for "threshold=-60",
    // settings.threshold in the JSON must be -60.
    const auto equals = limit.equivalent.find('=');
    EXPECT_EQ(json::parse(given.out)["settings"][limit.equivalent.substr(0, equals)].get<double>(),
              std::stod(limit.equivalent.substr(equals + 1)));
}

// -80 is limited to the -60 floor, 40 to the 18 ceiling, and a switch at 0.5 rounds up to 1.
INSTANTIATE_TEST_SUITE_P(
    Assignments, OutOfRangeValues,
    testing::Values(LimitCase{"BelowRange", "threshold=-80",
                              "threshold=-80 is outside -60 to 0 dB; limited to -60", "threshold=-60"},
                    LimitCase{"AboveRange", "depth=40", "depth=40 is outside 0 to 18 dB; limited to 18",
                              "depth=18"},
                    LimitCase{"SwitchRounded", "mode=0.5", "mode=0.5 is a switch; rounded to 1", "mode=1"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// A 16-bit WAV track at 44100 Hz keeps its encoding in .wav, .flac and .aiff outputs, and its rate
// is unchanged.
TEST(OutputFiles, KeepTheTrackFormatUnlessTheExtensionNamesAnother)
{
    ScratchFolder folder;
    Audio track = bassAndTone(44100, 2, 0.3);
    track.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    writeAudio(folder / "track.wav", track);

    ASSERT_EQ(runTool(folder.path(), {"render", "track.wav", "-o", "same.wav"}).status, 0);
    ASSERT_EQ(runTool(folder.path(), {"render", "track.wav", "-o", "other.flac"}).status, 0);
    ASSERT_EQ(runTool(folder.path(), {"render", "track.wav", "-o", "other.aiff"}).status, 0);
    EXPECT_EQ(readAudio(folder / "same.wav").format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(readAudio(folder / "other.flac").format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(readAudio(folder / "other.aiff").format, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    EXPECT_EQ(readAudio(folder / "same.wav").sampleRate, 44100);
}

TEST(OutputFiles, ClippedSamplesAreCountedForIntegerFormats)
{
    ScratchFolder folder;
    Audio loud = sine(48000, 2, 0.2, 440.0, 0.9);
    // 24-bit integer output, where clipping happens and gets counted; float output reports null
    // instead.
    loud.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    writeAudio(folder / "loud.wav", loud);
    // +6 dB on a 0.9 sine: every sample above 1/1.995 in magnitude clips, about two thirds of them.
    const ToolResult integer = runTool(folder.path(), {"render", "loud.wav", "-o", "out.wav", "--json",
                                                       "--set", "output=6", "--set", "depth=0"});
    ASSERT_EQ(integer.status, 0) << integer.err;
    const auto clipped = json::parse(integer.out).at("clipped_samples").get<int64_t>();
    // The count covers both channels: 0.2 s at 48 kHz is 9600 frames and 19200 samples, so the
    // count must lie between half of the samples and all of them.
    EXPECT_GT(clipped, static_cast<int64_t>(loud.frames()));
    EXPECT_LT(clipped, static_cast<int64_t>(2 * loud.frames()));
    const Audio out = readAudio(folder / "out.wav");
    float peak = 0.0f;
    for (const auto& channel : out.channels)
        for (float sample : channel)
            peak = std::max(peak, std::fabs(sample));
    EXPECT_LE(peak, 1.0f) << "integer output clips instead of wrapping";
}

TEST(OutputFiles, ForceReplacesAnExistingOutputKeepingItsPermissions)
{
    ScratchFolder folder;
    writeAudio(folder / "track.wav", bassAndTone(48000, 2, 0.2));
    writeAudio(folder / "out.wav", sine(48000, 1, 0.1, 100.0, 0.1));
    ::chmod((folder / "out.wav").c_str(), 0600);
    const ToolResult result = runTool(folder.path(), {"render", "track.wav", "-o", "out.wav", "--force"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readAudio(folder / "out.wav").channels.size(), 2u);
    // Only the two names remain, so no temporary file is left beside the replaced output.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"out.wav", "track.wav"}));
    struct stat status {};
    ASSERT_EQ(::stat((folder / "out.wav").c_str(), &status), 0);
    // 07777 keeps the permission bits together with setuid, setgid and sticky, so any change among
    // them shows.
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "a private file stays private";
}

TEST(Picture, IsAPngBesideTheOutput)
{
    ScratchFolder folder;
    writeAudio(folder / "track.wav", bassAndTone(48000, 2, 0.5));
    writeAudio(folder / "lead.wav", kickBursts(48000, 2, 0.5));
    const ToolResult result = runTool(folder.path(), {"render", "track.wav", "--sidechain", "lead.wav", "-o",
                                                      "out.wav", "--plot", "plot.png"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::ifstream png(folder / "plot.png", std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    // A PNG signature has P, N and G at bytes 1 to 3; byte 0 is not text, so the comparison skips
    // it.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_NE(result.out.find("plot.png"), std::string::npos);
}

TEST(Demo, WritesTheSceneTheRenderAndThePictureAndCanRunAgain)
{
    ScratchFolder folder;
    // The second run must succeed over the files the first run left, and must report the ducked
    // mix again.
    for (int run = 0; run < 2; ++run) {
        const ToolResult result = runTool(folder.path(), {"demo", "scene"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("mix-ducked.wav"), std::string::npos);
    }
    const std::string scene = (folder.path() / "scene").string();
    const Audio dry = readAudio(scene + "/track-dry.wav");
    const Audio ducked = readAudio(scene + "/track-ducked.wav");
    ASSERT_EQ(dry.frames(), ducked.frames());
    // The ducked track must differ from the dry one, so the demo really applied the plug-in.
    EXPECT_NE(dry.channels, ducked.channels);
    for (const char* name : {"lead-kick.wav", "mix-dry.wav", "mix-ducked.wav", "ducking.png"})
        EXPECT_TRUE(std::filesystem::exists(scene + "/" + name)) << name;
}

TEST(Demo, ThatCannotFinishNamesTheFilesItHadWritten)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "scene");
    // A FIFO where a demo output goes; the demo writes other files before it reaches this one.
    ASSERT_EQ(::mkfifo((folder / "scene/mix-dry.wav").c_str(), 0666), 0);
    const ToolResult result = runTool(folder.path(), {"demo", "scene"});
    EXPECT_EQ(result.status, 1);
    // The list gives the order of writing: lead-kick, track-dry, track-ducked and the picture, all
    // before mix-dry.
    EXPECT_NE(
        result.err.find("the demo file \"scene/mix-dry.wav\" is a FIFO (named pipe); hollowtap replaces "
                        "regular files only; already written: \"scene/lead-kick.wav\", "
                        "\"scene/track-dry.wav\", \"scene/track-ducked.wav\", \"scene/ducking.png\""),
        std::string::npos)
        << result.err;
    // The refusal leaves the FIFO in place, neither replaced nor removed.
    EXPECT_EQ(std::filesystem::status(folder / "scene/mix-dry.wav").type(), std::filesystem::file_type::fifo);
}

TEST(Listings, ShowEveryParameterAndProgramFromThePluginTables)
{
    ScratchFolder folder;
    const ToolResult params = runTool(folder.path(), {"params"});
    const ToolResult programs = runTool(folder.path(), {"programs"});
    ASSERT_EQ(params.status, 0);
    ASSERT_EQ(programs.status, 0);
    // Every symbol in kParameterTable must appear in the params listing.
    for (const ParameterInfo& param : kParameterTable)
        EXPECT_NE(params.out.find(param.symbol), std::string::npos) << param.symbol;
    EXPECT_NE(params.out.find("frequency      Frecuencia           centre of the cut zone"),
              std::string::npos)
        << params.out;
    // Matches exact spacing, so any change to the column widths or to the table's numbers fails
    // the check.
    EXPECT_NE(params.out.find("Hz        30   12000      80\n"), std::string::npos) << params.out;
    // The programs listing numbers its entries from 01.
    for (const char* name : {"01 - Kick / 808", "02 - Voz / instrumental", "03 - Snare / instrumentos",
                             "04 - Bombeo de banda completa", "05 - Separacion suave", "06 - Inicio neutro"})
        EXPECT_NE(programs.out.find(name), std::string::npos) << name;
}

} // namespace
} // namespace clitest
