// What the tool writes: the format each extension names, failures reported
// with the system's reason and the name the user gave, a result on standard
// output that is never lost silently, and any file name Linux allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "AudioFiles.hpp"
#include "FifoFeeder.hpp"
#include "RunTool.hpp"

namespace clitest {
namespace {

using nlohmann::json;

// One extension case: the encoding and sample rate the track is written with, the output name, and
// the container and encoding the written file must have.
struct FormatCase {
    const char* name;
    int trackFormat;
    int trackRate;
    std::string output;
    int expectedFormat;   // 0: the render must fail
    std::string saidPart; // in the summary, or in the error when the render fails
};

// Lets gtest show a case by its name field in test output.
void PrintTo(const FormatCase& format, std::ostream* os)
{
    *os << format.name;
}

class OutputFormats : public testing::TestWithParam<FormatCase> {};

// Writes the track with the case's encoding, renders it with only -o, and then checks either the
// refusal or the written file's format and sample rate.
TEST_P(OutputFormats, FollowTheExtensionKeepingTheTrackEncodingWhereItFits)
{
    const FormatCase& format = GetParam();
    ScratchFolder folder;
    Audio track = bassAndTone(format.trackRate, 2, 0.3);
    track.format = format.trackFormat;
    // Tests the MPEG container bit: an MPEG track is named .mp3, and every other track is named
    // .wav.
    const std::string trackName = format.trackFormat & SF_FORMAT_MPEG ? "track.mp3" : "track.wav";
    writeAudio(folder / trackName, track);

    const ToolResult result = runTool(folder.path(), {"render", trackName, "-o", format.output});
    if (format.expectedFormat == 0) {
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(format.saidPart), std::string::npos) << result.err;
        // A refused render must leave only the track in the folder, with no partial output and no
        // hidden file beside it.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{trackName});
        return;
    }
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(format.saidPart), std::string::npos) << result.out;
    const Audio out = readAudio(folder / format.output);
    EXPECT_EQ(out.format, format.expectedFormat);
    // No accepted case changes the rate: each output keeps the track's sample rate.
    EXPECT_EQ(out.sampleRate, format.trackRate);
}

// Container and encoding codes combined, in the form readAudio reports for a written file.
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// A 16-bit track keeps its encoding in WAV, FLAC and AIFF. A float track falls back to 24-bit PCM
// in FLAC, and MP3 and U-Law tracks become 24-bit PCM in WAV. Opus at 44100 Hz and Vorbis at
// 384000 Hz are refused, which expectedFormat 0 marks. The last lambda names each case by its name
// field.
INSTANTIATE_TEST_SUITE_P(
    Extensions, OutputFormats,
    testing::Values(
        FormatCase{"SameContainer", kWav16, 44100, "out.wav", kWav16, "(WAV, Signed 16 bit PCM)"},
        FormatCase{"Flac", kWav16, 44100, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                   "(FLAC, Signed 16 bit PCM)"},
        FormatCase{"Aiff", kWav16, 44100, "out.AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
                   "(AIFF, Signed 16 bit PCM)"},
        FormatCase{"FloatIntoFlac", kWavFloat, 48000, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                   "FLAC does not hold the track's encoding (32 bit float); \"out.flac\" is written as "
                   "Signed 24 bit PCM"},
        FormatCase{"Mp3", kWav16, 44100, "out.mp3", kMp3, "(MP3)"},
        FormatCase{"Opus", kWav16, 48000, "out.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "(Opus)"},
        FormatCase{"Vorbis", kWav16, 44100, "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "(Ogg Vorbis)"},
        // The podcast case: a WAV could hold MP3 data, but the tool writes it as PCM.
        FormatCase{"Mp3IntoWav", kMp3, 44100, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                   "\"out.wav\" is written as Signed 24 bit PCM: hollowtap keeps the track's encoding (MPEG "
                   "Layer III) only when it is PCM or floating point"},
        FormatCase{
            "MuLawIntoWav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24,
            "\"out.wav\" is written as Signed 24 bit PCM: hollowtap keeps the track's encoding (U-Law) "
            "only when it is PCM or floating point"},
        FormatCase{
            "OpusAtARateItRefuses", kWav16, 44100, "out.opus", 0,
            "cannot write \"out.opus\" as Opus at 44100 Hz (stereo): Opus only supports sample rates of"},
        FormatCase{"VorbisAtARateItRefuses", kWav16, 384000, "out.ogg", 0,
                   "cannot write \"out.ogg\" as Ogg Vorbis at 384000 Hz (stereo)"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// WAV and AIFF count their sizes in 32 bits. The limit is lowered for the
// test (HOLLOWTAP_TEST_SIZE_LIMIT), so a second of audio crosses what would
// otherwise take 4 GiB of disk.
struct SizeCase {
    const char* name;
    const char* track; // "track.wav" (1 s), "short.wav" (0.2 s), or "track.ogg" (1 s) through a FIFO
    std::string output;
    // Expected exit code: 0 when the render writes the file, 1 when it is refused.
    int status;
    const char* header;   // the written file's first four bytes
    std::string saidPart; // in the summary, or in the error
};

void PrintTo(const SizeCase& size, std::ostream* os)
{
    *os << size.name;
}

class SizeLimits : public testing::TestWithParam<SizeCase> {};

// Writes a 1 s and a 0.2 s 16-bit track and keeps a 1 s Vorbis encoding only as bytes, then
// renders the case's track under a lowered size limit.
TEST_P(SizeLimits, WavGrowsIntoRf64AndAiffRefusesWhatItCannotHold)
{
    const SizeCase& size = GetParam();
    ScratchFolder folder;
    Audio track = bassAndTone(48000, 2, 1.0);
    track.format = kWav16;
    writeAudio(folder / "track.wav", track);
    // 0.2 s at 48 kHz is 9600 frames, 38400 bytes of 16-bit stereo, well below the 200000-byte
    // limit.
    Audio shortTrack = bassAndTone(48000, 2, 0.2);
    shortTrack.format = kWav16;
    writeAudio(folder / "short.wav", shortTrack);
    // Reuses the 1 s track to produce the Vorbis bytes; that file is removed again, so the two WAV
    // tracks are the only inputs.
    track.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    writeAudio(folder / "vorbis", track);
    const std::vector<char> vorbis = fileBytes(folder / "vorbis");
    std::filesystem::remove(folder / "vorbis");
    // Taken before any FIFO exists, so the cleanup check below compares against the two WAV files
    // alone.
    const std::vector<std::string> inputs = folder.entries();

    // 16-bit stereo at 48 kHz: 192000 bytes a second, past 200000 less the room for headers.
    ToolSetup limited{{"HOLLOWTAP_TEST_SIZE_LIMIT=200000"}};
    // The feeder exists only for the track.ogg case; it serves the Vorbis bytes at that path
    // through a FIFO, so the tool reads a stream whose length it cannot learn in advance.
    std::unique_ptr<FifoFeeder> feeder;
    if (std::string(size.track) == "track.ogg")
        feeder = std::make_unique<FifoFeeder>(folder / "track.ogg", vorbis, vorbis.size());
    // The tool starts before finish() is called, so the FIFO has a reader while the feeder writes;
    // wait() comes last to collect the result.
    RunningTool tool(folder.path(), {"render", size.track, "-o", size.output}, limited);
    if (feeder)
        feeder->finish();
    const ToolResult result = tool.wait();

    EXPECT_EQ(result.status, size.status) << result.err;
    if (size.status != 0) {
        EXPECT_NE(result.err.find(size.saidPart), std::string::npos) << result.err;
        std::vector<std::string> left = folder.entries();
        // The FIFO is neither an input nor an output, so it is dropped from the listing before the
        // comparison; a refused render must leave nothing else behind.
        left.erase(std::remove(left.begin(), left.end(), "track.ogg"), left.end());
        EXPECT_EQ(left, inputs) << "nothing is left behind";
        return;
    }
    EXPECT_NE(result.out.find(size.saidPart), std::string::npos) << result.out;
    std::ifstream written(folder / size.output, std::ios::binary);
    // Five bytes with a trailing zero, so the four header bytes read as a C string.
    char header[5] = {};
    written.read(header, 4);
    EXPECT_EQ(std::string(header), size.header);
    // 0.2 s at 48 kHz is 9600 frames and 1 s is 48000; the Vorbis track is also 1 s long.
    EXPECT_EQ(readAudio(folder / size.output).frames(),
              std::string(size.track) == "short.wav" ? 9600u : 48000u)
        << "every frame is there to read";
}

// The AIFF case with a known length is refused before rendering, because 1 s of 16-bit stereo at
// 48 kHz is 192000 bytes, shown as 188 KiB. From the FIFO the length is unknown, so the refusal
// comes only once the output grows past the limit. The unknown-length WAV is 24-bit because Vorbis
// is not PCM.
INSTANTIATE_TEST_SUITE_P(
    Containers, SizeLimits,
    testing::Values(
        SizeCase{
            "WavPastTheLimitIsRf64", "track.wav", "out.wav", 0, "RF64",
            "(RF64, Signed 16 bit PCM)\n  note                  \"out.wav\" is larger than a WAV file can "
            "count (131 KiB), so it is written as RF64"},
        SizeCase{"WavWithinTheLimitIsPlainWav", "short.wav", "out.wav", 0, "RIFF",
                 "(WAV, Signed 16 bit PCM)\n"},
        // A length the FIFO does not state: RF64 that libsndfile makes plain WAV at the end, below 4 GiB.
        SizeCase{"WavOfUnknownLength", "track.ogg", "out.wav", 0, "RIFF", "(WAV, Signed 24 bit PCM)\n"},
        SizeCase{
            "AiffPastTheLimitIsRefusedBeforeRendering", "track.wav", "out.aiff", 1, "",
            "cannot write \"out.aiff\": the output would take 188 KiB, more than the 131 KiB an AIFF file "
            "can hold; choose .wav (RF64 at that size), .rf64, .w64 or .flac"},
        SizeCase{"AiffOfUnknownLengthIsRefusedWhenItGrowsPast", "track.ogg", "out.aiff", 1, "",
                 "cannot write \"out.aiff\": the output grew past the 131 KiB an AIFF file can hold"},
        SizeCase{"AiffWithinTheLimit", "short.wav", "out.aiff", 0, "FORM", "(AIFF, Signed 16 bit PCM)\n"}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// A folder on every core: renders started at once, each appending its JSON
// line to one report (as `>> report.jsonl` does), leave every line whole.
TEST(Reports, RendersFinishingTogetherLeaveOneWholeLineEach)
{
    // Twelve renders, each with a sidechain and a plot, so that their finishes overlap.
    constexpr int kRenders = 12;
    ScratchFolder folder;
    writeAudio(folder / "lead.wav", kickBursts(48000, 2, 0.3));
    for (int i = 0; i < kRenders; ++i)
        writeAudio(folder / ("track-" + std::to_string(i) + ".wav"), bassAndTone(48000, 2, 0.3));
    ToolSetup report;
    // Every render appends its standard output to the same report file, as a shell >> redirection
    // would.
    report.standardOutput = folder / "report.jsonl";
    report.appendOutput = true;

    std::vector<std::unique_ptr<RunningTool>> renders;
    for (int i = 0; i < kRenders; ++i)
        renders.push_back(std::make_unique<RunningTool>(
            folder.path(),
            std::vector<std::string>{"render", "track-" + std::to_string(i) + ".wav", "--sidechain",
                                     "lead.wav", "-o", "out-" + std::to_string(i) + ".wav", "--json",
                                     "--plot", "out-" + std::to_string(i) + ".png"},
            report));
    // Each render must succeed before its report line counts.
    for (auto& render : renders)
        EXPECT_EQ(render->wait().status, 0);

    std::ifstream lines(folder / "report.jsonl");
    std::set<std::string> outputs;
    // Each line must parse on its own; a torn or interleaved line makes json::parse throw, which
    // fails the test.
    for (std::string line; std::getline(lines, line);)
        outputs.insert(json::parse(line).at("output").get<std::string>());
    std::set<std::string> expected;
    for (int i = 0; i < kRenders; ++i)
        expected.insert("out-" + std::to_string(i) + ".wav");
    // A lost line drops a name, so the set of outputs must match all twelve.
    EXPECT_EQ(outputs, expected);
}

// A file size limit fails a write as a full disk does, with the same path through the writer.
TEST(WriteFailures, SayTheSystemsReasonAndNameTheFileTheUserGave)
{
    ScratchFolder folder;
    writeAudio(folder / "long.wav", bassAndTone(48000, 2, 4.0));
    Audio tiny = bassAndTone(8000, 1, 0.05);
    tiny.format = kWav16;
    writeAudio(folder / "tiny.wav", tiny);
    // The third field is run in the shell before the tool; ulimit -f caps the size of any file the
    // tool may write.
    const ToolSetup limited{{}, {}, "ulimit -f 24; "};

    // A 4 s render does not fit under the cap, so writing the Vorbis output fails part way.
    const ToolResult vorbis = runTool(folder.path(), {"render", "long.wav", "-o", "out.ogg"}, limited);
    EXPECT_EQ(vorbis.status, 1);
    EXPECT_NE(vorbis.err.find("cannot write \"out.ogg\": File too large"), std::string::npos) << vorbis.err;

    // The audio fits, the picture does not.
    const ToolResult picture =
        runTool(folder.path(), {"render", "tiny.wav", "-o", "out.wav", "--plot", "plot.png"}, limited);
    EXPECT_EQ(picture.status, 1);
    EXPECT_NE(picture.err.find("cannot write the picture \"plot.png\": File too large"), std::string::npos)
        << picture.err;
    // Neither failure leaves anything behind: no out.ogg, no plot.png, and no out.wav even though
    // the audio fit.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"long.wav", "tiny.wav"}));
}

TEST(WriteFailures, AResultThatCannotBeWrittenFailsTheCommand)
{
    ScratchFolder folder;
    writeAudio(folder / "track.wav", bassAndTone(48000, 2, 0.2));
    // Standard output goes to /dev/full, where every write fails with "No space left on device".
    const ToolSetup full{{}, "/dev/full"};

    const ToolResult json = runTool(folder.path(), {"render", "track.wav", "-o", "a.wav", "--json"}, full);
    EXPECT_EQ(json.status, 1);
    // The error names a.wav as already written, so the user knows a file exists even though the
    // command failed.
    EXPECT_NE(json.err.find("cannot write to standard output: No space left on device; already written: "
                            "\"a.wav\""),
              std::string::npos)
        << json.err;
    // The plain-text summary and the params listing must fail the same way, not only the JSON
    // output.
    const ToolResult text = runTool(folder.path(), {"render", "track.wav", "-o", "b.wav"}, full);
    EXPECT_EQ(text.status, 1) << text.err;
    const ToolResult listing = runTool(folder.path(), {"params"}, full);
    EXPECT_EQ(listing.status, 1) << listing.err;
}

TEST(WriteFailures, StandardOutputIntoAnOutputFileIsRefused)
{
    ScratchFolder folder;
    writeAudio(folder / "track.wav", bassAndTone(48000, 2, 0.2));
    // Creates out.wav the way a shell redirection does before the tool starts; the same file then
    // receives standard output.
    std::ofstream(folder / "out.wav") << "the shell made this for the redirection";
    const ToolResult result =
        runTool(folder.path(), {"render", "track.wav", "-o", "./out.wav", "--force", "--json"},
                ToolSetup{{}, folder / "out.wav"});
    EXPECT_EQ(result.status, 1);
    // --force does not allow this, and naming the output ./out.wav does not hide that it is the
    // same file.
    EXPECT_NE(result.err.find("standard output goes to -o \"./out.wav\""), std::string::npos) << result.err;
}

TEST(FileNames, AnyNameLinuxAllowsIsWrittenAndReportedSafely)
{
    ScratchFolder folder;
    writeAudio(folder / "track.wav", bassAndTone(48000, 2, 0.2));

    // Not UTF-8: the file gets the bytes, the JSON their replacement.
    const std::string latin1 = "caf\xe9.wav";
    const ToolResult result = runTool(folder.path(), {"render", "track.wav", "-o", latin1, "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(folder / latin1));
    EXPECT_EQ(json::parse(result.out).at("output").get<std::string>(), "caf\xef\xbf\xbd.wav");

    // As long as a name may be: the hidden file beside it must fit as well.
    const std::string longest = std::string(251, 'a') + ".wav";
    const ToolResult longName = runTool(folder.path(), {"render", "track.wav", "-o", longest});
    EXPECT_EQ(longName.status, 0) << longName.err;
    EXPECT_TRUE(std::filesystem::exists(folder / longest));

    const std::string tooLong = std::string(252, 'a') + ".wav";
    const ToolResult refused = runTool(folder.path(), {"render", "track.wav", "-o", tooLong});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the name is longer than the 255 bytes"), std::string::npos) << refused.err;
}

} // namespace
} // namespace clitest
