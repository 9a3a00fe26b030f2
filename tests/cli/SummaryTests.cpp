// What the tool says about a render is what happened: which signal the
// detector heard, the settings used, and in one line why nothing or
// everything was ducked. Programs and symbols are easy to type.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AudioFiles.hpp"
#include "RunTool.hpp"

namespace clitest {
namespace {

using nlohmann::json;

// Each test gets a fresh ScratchFolder that SetUp fills with the tracks the renders read. The
// folder goes, along with everything rendered into it, when the fixture is destroyed.
class Summaries : public testing::Test {
protected:
    void SetUp() override
    {
        // Half-second tracks keep each of the many renders short; lead.wav is the sidechain for
        // most tests.
        writeAudio(folder / "track.wav", bassAndTone(48000, 2, 0.5));
        writeAudio(folder / "lead.wav", kickBursts(48000, 2, 0.5));
        // An amplitude of 0.003 peaks near 20·log10(0.003) ≈ -50.5 dB, which is the -50 dB the
        // quiet-lead hint reports, below the default -28 dB threshold.
        writeAudio(folder / "quiet.wav", sine(48000, 2, 0.5, 80.0, 0.003));
        writeAudio(folder / "faint.wav", sine(48000, 2, 0.5, 80.0, 0.00018));     // -75 dBFS
        writeAudio(folder / "fainter.wav", sine(48000, 2, 0.5, 80.0, 0.0000447)); // -87 dBFS
        writeAudio(folder / "silent.wav", sine(48000, 2, 0.5, 80.0, 0.0));
    }

    // The summary's line for `label`, without the label.
    std::string lineOf(const std::string& summary, const std::string& label)
    {
        // Summary rows are two spaces, the label, then padding to 22 columns, so "hint" is sought
        // as two spaces, hint and 18 spaces. A label that is only the start of a longer one
        // therefore cannot match it.
        const std::string start = "  " + label + std::string(22 - label.size(), ' ');
        const auto at = summary.find(start);
        // A missing row returns the whole summary, so the failing comparison prints what the tool
        // said instead of an empty string.
        if (at == std::string::npos)
            return "(no line \"" + label + "\" in)\n" + summary;
        const auto from = at + start.size();
        // The last row may have no newline; find then gives npos and substr stops at the end of
        // the text.
        return summary.substr(from, summary.find('\n', from) - from);
    }

    ToolResult render(std::vector<std::string> extra, const std::string& out = "out.wav")
    {
        // --force lets a test render into out.wav again and again; the extra arguments come after
        // it.
        std::vector<std::string> args = {"render", "track.wav", "-o", out, "--force"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runTool(folder.path(), args);
    }

    ScratchFolder folder;
};

// One way of choosing the detector, with what the text summary and the --json summary must each
// say about it.
struct DetectorCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;       // the summary's detector line
    std::string jsonSource; // "track" or "sidechain"
};

void PrintTo(const DetectorCase& detector, std::ostream* os)
{
    *os << detector.name;
}

// Combines the fixture with the parameter, so every case gets the files SetUp writes.
class DetectorLine : public Summaries, public testing::WithParamInterface<DetectorCase> {};

TEST_P(DetectorLine, NamesWhatTheDetectorReallyHeard)
{
    const DetectorCase& detector = GetParam();
    // The same arguments are rendered twice, once as text and once with --json; --force lets the
    // second render replace the first out.wav.
    const ToolResult text = render(detector.arguments);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(lineOf(text.out, "detector"), detector.line);
    std::vector<std::string> jsonArguments = detector.arguments;
    jsonArguments.push_back("--json");
    // json::parse throws on output that is not JSON and at() throws on a missing key, so a failed
    // second render fails the test.
    EXPECT_EQ(json::parse(render(jsonArguments).out).at("detector"), detector.jsonSource);
}

// source=1, whether given by --source track or by --set, wins over a --sidechain file. source=0
// without one listens to a silent sidechain.
INSTANTIATE_TEST_SUITE_P(
    Sources, DetectorLine,
    testing::Values(DetectorCase{"Sidechain", {"--sidechain", "lead.wav"}, "the sidechain", "sidechain"},
                    DetectorCase{"TrackItself", {}, "the track itself", "track"},
                    DetectorCase{"SourceTrackDespiteALead",
                                 {"--sidechain", "lead.wav", "--source", "track"},
                                 "the track itself (source=1): the sidechain is not heard",
                                 "track"},
                    DetectorCase{"SetSourceDespiteALead",
                                 {"--sidechain", "lead.wav", "--set", "source=1"},
                                 "the track itself (source=1): the sidechain is not heard",
                                 "track"},
                    DetectorCase{"SidechainWithoutALead",
                                 {"--set", "source=0"},
                                 "the sidechain, which is silent: no --sidechain given",
                                 "sidechain"}),
    [](const testing::TestParamInfo<DetectorCase>& info) { return std::string(info.param.name); });

TEST_F(Summaries, NameTheSettingsUsedAsTheProgramAndWhatDiffersFromIt)
{
    // Only differences from the defaults or from the program are listed, after a semicolon.
    EXPECT_EQ(lineOf(render({"--sidechain", "lead.wav"}).out, "settings"), "the plug-in's defaults");
    EXPECT_EQ(lineOf(render({"--sidechain", "lead.wav", "--set", "monitor=2"}).out, "settings"),
              "the plug-in's defaults; monitor=2");
    // The expected text puts width before threshold although the command line gives them the other
    // way round, so the order is the tool's, not the order given.
    EXPECT_EQ(lineOf(render({"--sidechain", "lead.wav", "--program", "2", "--set", "threshold=-40", "--set",
                             "width=1.6"})
                         .out,
                     "settings"),
              "program \"02 - Voz / instrumental\"; width=1.6, threshold=-40");
    // The program's own value, set again, is no difference.
    EXPECT_EQ(
        lineOf(render({"--sidechain", "lead.wav", "--program", "4", "--set", "mode=1"}).out, "settings"),
        "program \"04 - Bombeo de banda completa\"");
    // With no --sidechain the tool uses source=1, and the summary counts that as a difference.
    EXPECT_EQ(lineOf(render({}).out, "settings"), "the plug-in's defaults; source=1");
}

TEST_F(Summaries, SayInOneLineWhyNothingOrEverythingWasDucked)
{
    const ToolResult quiet = render({"--sidechain", "quiet.wav"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    // quiet.wav peaks at about -50.5 dB, which is shown rounded to -50.
    EXPECT_EQ(lineOf(quiet.out, "hint"),
              "the lead never reached the threshold (-28 dB); its peak was -50 dB: lower --set threshold");

    // Listening to itself with the threshold at -60, the track stays above it throughout, so the
    // single hint calls the result a static cut.
    const ToolResult itself = render({"--set", "threshold=-60", "--json"});
    ASSERT_EQ(itself.status, 0) << itself.err;
    const json hints = json::parse(itself.out).at("hints");
    ASSERT_EQ(hints.size(), 1u);
    // rfind from position 0 returning 0 checks only that the hint starts with this text; whatever
    // follows is not compared.
    EXPECT_EQ(
        hints[0].get<std::string>().rfind("the detector listens to the track itself and stayed above the "
                                          "threshold 100 % of the time: this is a static cut",
                                          0),
        0u)
        << hints[0];

    // With source=0 and no lead, the detector hears nothing, and the hint says to give one.
    const ToolResult silentLead = render({"--set", "source=0"});
    EXPECT_NE(
        lineOf(silentLead.out, "hint").find("the detector heard silence: give the lead with --sidechain"),
        std::string::npos);

    const ToolResult ducking = render({"--sidechain", "lead.wav", "--json"});
    EXPECT_TRUE(json::parse(ducking.out).at("hints").empty()) << ducking.out;
}

// A hint names a setting that can still move: the threshold stops at -60 dB,
// the detector gain at +24 dB.
TEST_F(Summaries, HintOnlyAtSettingsThatCanStillMove)
{
    struct Case {
        const char* track;
        std::vector<std::string> arguments;
        std::string hint;
    };
    // This is added whenever the lead's peak is below -60 dB, where lowering the threshold alone
    // can never reach it.
    const std::string atLowest = "; the threshold goes no lower than -60 dB";
    // Worked numbers: faint.wav peaks at -75 dB, which becomes -65 after key_gain=10 and -95 after
    // key_gain=-20, shown as below the -90 dB floor. fainter.wav's -87 plus the largest key_gain
    // of 24 is -63, still under -60, so no setting can help.
    const Case cases[] = {
        {"track.wav",
         {"--sidechain", "faint.wav", "--set", "threshold=-60"},
         "the lead never reached the threshold (-60 dB); its peak was -75 dB" + atLowest +
             ": raise --set key_gain (up to 24 dB)"},
        {"track.wav",
         {"--sidechain", "faint.wav"},
         "the lead never reached the threshold (-28 dB); its peak was -75 dB" + atLowest +
             ": lower --set threshold and raise --set key_gain (up to 24 dB)"},
        {"track.wav",
         {"--sidechain", "faint.wav", "--set", "threshold=-60", "--set", "key_gain=10"},
         "the lead never reached the threshold (-60 dB); its peak was -65 dB after key_gain" + atLowest +
             ": raise --set key_gain (up to 24 dB)"},
        {"track.wav",
         {"--sidechain", "fainter.wav", "--set", "threshold=-60"},
         "the lead never reached the threshold (-60 dB); its peak was -87 dB" + atLowest +
             " and key_gain no higher than 24 dB, so even both would not reach it"},
        // The detector's meter stops at -90 dB.
        {"track.wav",
         {"--sidechain", "faint.wav", "--set", "threshold=-60", "--set", "key_gain=-20"},
         "the lead never reached the threshold (-60 dB); its peak was below -90 dB after key_gain" +
             atLowest + ": raise --set key_gain (up to 24 dB)"},
        {"silent.wav",
         {"--set", "threshold=-60"},
         "the track is silent, so the detector heard nothing and there was nothing to duck"},
    };
    // The track differs by case, so each case builds its own arguments instead of using render().
    // The ASSERT stops the test at the first render that fails.
    for (const Case& hinted : cases) {
        std::vector<std::string> args = {"render", hinted.track, "-o", "out.wav", "--force"};
        args.insert(args.end(), hinted.arguments.begin(), hinted.arguments.end());
        const ToolResult result = runTool(folder.path(), args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(lineOf(result.out, "hint"), hinted.hint);
    }
}

// A spelling of a program and the full name it must resolve to.
struct ProgramCase {
    std::string given;
    std::string program; // the name it stands for
};

void PrintTo(const ProgramCase& program, std::ostream* os)
{
    *os << program.given;
}

class ProgramNames : public Summaries, public testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramNames, AreMatchedLooselyButNeverAmbiguously)
{
    const ToolResult result = render({"--sidechain", "lead.wav", "--program", GetParam().given, "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The JSON summary carries the full program name however it was given.
    EXPECT_EQ(json::parse(result.out).at("program"), GetParam().program);
}

// The cases spell the program by number, by full name, in other letter case or spacing, without
// the number prefix, and by one word of the name.
INSTANTIATE_TEST_SUITE_P(Spellings, ProgramNames,
                         testing::Values(ProgramCase{"2", "02 - Voz / instrumental"},
                                         ProgramCase{"02 - Voz / instrumental", "02 - Voz / instrumental"},
                                         ProgramCase{"voz/instrumental", "02 - Voz / instrumental"},
                                         ProgramCase{"  VOZ /Instrumental ", "02 - Voz / instrumental"},
                                         ProgramCase{"02-voz/instrumental", "02 - Voz / instrumental"},
                                         ProgramCase{"bombeo", "04 - Bombeo de banda completa"},
                                         ProgramCase{"Kick/808", "01 - Kick / 808"},
                                         ProgramCase{"separacion  suave", "05 - Separacion suave"}));

TEST_F(Summaries, SymbolsAreTakenInAnyCase)
{
    // Symbols are given in mixed and upper case, and the JSON lists them under their lower-case
    // names.
    const ToolResult result =
        render({"--sidechain", "lead.wav", "--set", "Threshold=-40", "--set", "KEY_GAIN=3", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const json settings = json::parse(result.out).at("settings");
    // Exact double comparison holds because -40 and 3 are represented exactly.
    EXPECT_EQ(settings.at("threshold").get<double>(), -40.0);
    EXPECT_EQ(settings.at("key_gain").get<double>(), 3.0);
}

TEST_F(Summaries, ParamsShowTheEnglishMeaningBesideThePluginsCaption)
{
    const ToolResult params = runTool(folder.path(), {"params"});
    ASSERT_EQ(params.status, 0);
    // Each row is matched as one exact substring, so the column spacing between symbol, caption
    // and meaning is part of what is tested.
    for (const char* row :
         {"frequency      Frecuencia           centre of the cut zone",
          "threshold      Umbral               detector level where ducking begins",
          "source         Fuente               detector: 0 the sidechain, 1 the track itself",
          "monitor        Escucha              listen: 0 normal, 1 detector, 2 what is removed",
          "mix            Original / efecto    processed share of the output (dry/wet)"})
        EXPECT_NE(params.out.find(row), std::string::npos) << row << "\n" << params.out;
}

} // namespace
} // namespace clitest
