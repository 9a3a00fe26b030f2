// Inputs that differ from the plug-in's own shape: mono files, a lead at
// another sample rate, a lead shorter or longer than the track; and inputs
// that are not what they claim: damaged, cut off, empty, not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "AudioFiles.hpp"
#include "FifoFeeder.hpp"
#include "RunTool.hpp"

namespace clitest {
namespace {

using nlohmann::json;

Audio monoOf(const Audio& audio)
{
    Audio mono = audio;
    mono.channels.resize(1);
    return mono;
}

Audio stereoOf(const Audio& mono)
{
    Audio stereo = mono;
    stereo.channels = {mono.channels[0], mono.channels[0]};
    return stereo;
}

Audio withLength(Audio audio, size_t frames)
{
    for (auto& channel : audio.channels)
        channel.resize(frames, 0.0f);
    return audio;
}

ToolResult renderIn(const ScratchFolder& folder, const std::string& track, const std::string& lead,
                    const std::string& out)
{
    return runTool(folder.path(), {"render", track, "--sidechain", lead, "-o", out, "--json"});
}

TEST(MonoFiles, AreHeardOnBothChannelsAndAMonoTrackGivesAMonoOutput)
{
    ScratchFolder folder;
    const Audio track = monoOf(bassAndTone(48000, 1, 0.6));
    const Audio lead = monoOf(kickBursts(48000, 1, 0.6));
    writeAudio(folder / "track-mono.wav", track);
    writeAudio(folder / "track-stereo.wav", stereoOf(track));
    writeAudio(folder / "lead-mono.wav", lead);
    writeAudio(folder / "lead-stereo.wav", stereoOf(lead));

    ASSERT_EQ(renderIn(folder, "track-mono.wav", "lead-mono.wav", "mono.wav").status, 0);
    ASSERT_EQ(renderIn(folder, "track-stereo.wav", "lead-stereo.wav", "stereo.wav").status, 0);
    ASSERT_EQ(renderIn(folder, "track-stereo.wav", "lead-mono.wav", "stereo-mono-lead.wav").status, 0);

    const Audio mono = readAudio(folder / "mono.wav");
    const Audio stereo = readAudio(folder / "stereo.wav");
    ASSERT_EQ(mono.channels.size(), 1u);
    EXPECT_EQ(mono.channels[0], stereo.channels[0]);
    EXPECT_EQ(stereo.channels[0], stereo.channels[1]);
    EXPECT_EQ(readAudio(folder / "stereo-mono-lead.wav").channels, stereo.channels);
    EXPECT_NE(mono.channels[0], track.channels[0]) << "the scene should duck";
}

TEST(LeadLength, AShortLeadIsPaddedWithSilenceAndALongOneCut)
{
    ScratchFolder folder;
    const Audio track = bassAndTone(48000, 2, 1.0);
    const Audio lead = kickBursts(48000, 2, 1.6);
    writeAudio(folder / "track.wav", track);
    writeAudio(folder / "short.wav", withLength(lead, track.frames() / 3));
    writeAudio(folder / "short-padded.wav", withLength(withLength(lead, track.frames() / 3), track.frames()));
    writeAudio(folder / "long.wav", lead);
    writeAudio(folder / "long-cut.wav", withLength(lead, track.frames()));

    for (const char* name : {"short", "short-padded", "long", "long-cut"}) {
        const ToolResult result =
            renderIn(folder, "track.wav", std::string(name) + ".wav", std::string("out-") + name + ".wav");
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
    }
    const Audio shortOut = readAudio(folder / "out-short.wav");
    EXPECT_EQ(shortOut.frames(), track.frames());
    const json shortSummary = json::parse(renderIn(folder, "track.wav", "short.wav", "again-short.wav").out);
    EXPECT_NEAR(shortSummary.at("sidechain_seconds").get<double>(), 1.0 / 3, 1e-3);
    EXPECT_NEAR(shortSummary.at("sidechain_padded_seconds").get<double>(), 2.0 / 3, 1e-3);
    const json longSummary = json::parse(renderIn(folder, "track.wav", "long.wav", "again-long.wav").out);
    EXPECT_NEAR(longSummary.at("sidechain_cut_seconds").get<double>(), 0.6, 1e-3);
    const ToolResult shortText =
        runTool(folder.path(), {"render", "track.wav", "--sidechain", "short.wav", "-o", "text.wav"});
    EXPECT_NE(
        shortText.out.find("sidechain             \"short.wav\", 0.33 s, padded with 0.67 s of silence"),
        std::string::npos)
        << shortText.out;
    EXPECT_EQ(shortOut.channels, readAudio(folder / "out-short-padded.wav").channels);
    const Audio longOut = readAudio(folder / "out-long.wav");
    EXPECT_EQ(longOut.frames(), track.frames());
    EXPECT_EQ(longOut.channels, readAudio(folder / "out-long-cut.wav").channels);
}

// The summary's line for the lead, and no warning: a lead that outlasts the
// track is not short, however little or much longer it is, and a padding of a
// few milliseconds is not "0.00 s".
TEST(LeadLength, ALeadLongerThanTheTrackIsOnlySaidToBeCut)
{
    ScratchFolder folder;
    const Audio track = bassAndTone(48000, 2, 1.0);
    writeAudio(folder / "track.wav", track);
    struct Case {
        const char* name;
        Audio lead;
        std::string line;
    };
    const Case cases[] = {
        {"longer-by-half-a-ms.wav", withLength(kickBursts(48000, 2, 1.0), track.frames() + 24),
         "\"longer-by-half-a-ms.wav\", 1.00 s"},
        {"twice.wav", kickBursts(48000, 2, 2.0), "\"twice.wav\", 2.00 s, its last 1.00 s unused"},
        {"twice-44k.wav", kickBursts(44100, 1, 2.0),
         "\"twice-44k.wav\", 2.00 s, resampled from 44100 Hz, its last 1.00 s unused"},
        {"shorter-by-3-ms.wav", withLength(kickBursts(48000, 2, 1.0), track.frames() - 144),
         "\"shorter-by-3-ms.wav\", 1.00 s, padded with 0.003 s of silence"},
    };
    for (const Case& lead : cases) {
        writeAudio(folder / lead.name, lead.lead);
        const ToolResult result = runTool(folder.path(), {"render", "track.wav", "--sidechain", lead.name,
                                                          "-o", std::string("out-") + lead.name});
        ASSERT_EQ(result.status, 0) << lead.name << ": " << result.err;
        EXPECT_NE(result.out.find("  sidechain             " + lead.line + "\n"), std::string::npos)
            << result.out;
        EXPECT_EQ(result.out.find("warning"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST(LeadSampleRate, ALeadAtAnotherRateIsResampledToTheTracks)
{
    ScratchFolder folder;
    const Audio track = bassAndTone(48000, 2, 1.0);
    writeAudio(folder / "track.wav", track);
    writeAudio(folder / "lead-48k.wav", kickBursts(48000, 2, 1.0));
    writeAudio(folder / "lead-44k.wav", kickBursts(44100, 2, 1.0));
    writeAudio(folder / "lead-96k.wav", kickBursts(96000, 1, 1.0));

    const ToolResult native = renderIn(folder, "track.wav", "lead-48k.wav", "native.wav");
    ASSERT_EQ(native.status, 0) << native.err;
    const Audio reference = readAudio(folder / "native.wav");
    const double nativeReduction = json::parse(native.out).at("largest_reduction_db").get<double>();
    ASSERT_GT(nativeReduction, 3.0);

    for (const int rate : {44100, 96000}) {
        const std::string lead = rate == 44100 ? "lead-44k.wav" : "lead-96k.wav";
        const ToolResult result = renderIn(folder, "track.wav", lead, "out-" + lead);
        ASSERT_EQ(result.status, 0) << result.err;
        const json summary = json::parse(result.out);
        EXPECT_EQ(summary.at("sidechain_resampled_from").get<int>(), rate);
        EXPECT_NEAR(summary.at("sidechain_padded_seconds").get<double>(), 0.0, 1e-9) << rate;
        EXPECT_NEAR(summary.at("largest_reduction_db").get<double>(), nativeReduction, 0.2) << rate;

        // The same ducking, to within what band-limiting the lead changes.
        const Audio out = readAudio(folder / ("out-" + lead));
        ASSERT_EQ(out.frames(), track.frames());
        double error = 0.0, energy = 0.0;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < out.frames(); ++i) {
                error += std::pow(out.channels[ch][i] - reference.channels[ch][i], 2.0);
                energy += std::pow(reference.channels[ch][i], 2.0);
            }
        EXPECT_LT(10 * std::log10(error / energy), -40.0) << rate;
    }
    EXPECT_TRUE(json::parse(native.out).at("sidechain_resampled_from").is_null());
}

// The first part of a file, as a copy cut short leaves it.
void writeCutCopy(const std::string& from, const std::string& to, double share)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * share));
    std::ofstream(to, std::ios::binary) << bytes;
}

void writeWithGarbageInTheMiddle(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4000; ++i)
        bytes[i] = static_cast<char>((i * 7919) & 0xFF);
    std::ofstream(to, std::ios::binary) << bytes;
}

class DamagedInputs : public testing::Test {
protected:
    void SetUp() override
    {
        Audio track = bassAndTone(48000, 2, 1.0);
        track.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        writeAudio(folder / "whole.flac", track);
        writeCutCopy(folder / "whole.flac", folder / "cut.flac", 0.4);
        writeWithGarbageInTheMiddle(folder / "whole.flac", folder / "garbled.flac");
        track.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        writeAudio(folder / "whole.wav", track);
        writeCutCopy(folder / "whole.wav", folder / "cut.wav", 0.4);
    }
    ScratchFolder folder;
};

TEST_F(DamagedInputs, ADecodeErrorFailsTheRenderUnlessDamageIsAccepted)
{
    for (const char* name : {"cut.flac", "garbled.flac"}) {
        const std::string out = std::string("out-") + name + ".wav";
        const ToolResult refused = runTool(folder.path(), {"render", name, "-o", out});
        EXPECT_EQ(refused.status, 1) << name;
        EXPECT_NE(refused.err.find(std::string("cannot decode the track file \"") + name + "\" after "),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("--accept-damaged"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder / out));

        const ToolResult accepted =
            runTool(folder.path(), {"render", name, "-o", out, "--json", "--accept-damaged"});
        ASSERT_EQ(accepted.status, 0) << accepted.err;
        const json summary = json::parse(accepted.out);
        ASSERT_EQ(summary.at("warnings").size(), 1u);
        EXPECT_NE(summary.at("warnings")[0].get<std::string>().find("is damaged: decoding stopped after"),
                  std::string::npos);
        EXPECT_NE(accepted.err.find("hollowtap: warning: the track file"), std::string::npos);
        EXPECT_LT(summary.at("seconds").get<double>(), 1.0);
    }
}

TEST_F(DamagedInputs, AFileShorterThanItsHeaderIsRenderedWithAWarning)
{
    const ToolResult result = runTool(folder.path(), {"render", "cut.wav", "-o", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(
        result.out.find("warning               the track file \"cut.wav\" ends after 0.40 s although its "
                        "header promises 1.00 s"),
        std::string::npos)
        << result.out;

    const ToolResult lead =
        runTool(folder.path(), {"render", "whole.wav", "--sidechain", "cut.wav", "-o", "led.wav", "--json"});
    ASSERT_EQ(lead.status, 0) << lead.err;
    const json summary = json::parse(lead.out);
    ASSERT_EQ(summary.at("warnings").size(), 1u);
    EXPECT_NE(
        summary.at("warnings")[0].get<std::string>().find("the sidechain file \"cut.wav\" ends after 0.40 s"),
        std::string::npos);
    EXPECT_NEAR(summary.at("sidechain_padded_seconds").get<double>(), 0.6, 1e-3);
}

// A damaged MP3 makes the decoder library print notes of its own; they reach
// standard error as the tool's lines do, after "hollowtap: ".
TEST(LibraryMessages, ReachStandardErrorWithTheToolsPrefix)
{
    ScratchFolder folder;
    Audio track = bassAndTone(44100, 2, 2.0);
    track.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    writeAudio(folder / "whole.mp3", track);
    writeWithGarbageInTheMiddle(folder / "whole.mp3", folder / "garbled.mp3");

    const ToolResult result =
        runTool(folder.path(), {"render", "garbled.mp3", "-o", "out.wav", "--accept-damaged"});
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_NE(result.err.find("MPEG"), std::string::npos) << "the library said nothing: " << result.err;
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("hollowtap: ", 0), 0u) << line;
}

// A file whose header promises more than it holds, cut off or lying, in each
// container that states its data size: the same warning for every one.
struct ShortFileCase {
    const char* name;
    int format;
    const char* file;
    bool cut;             // the first 40 % of the file; else a header that claims gigabytes
    std::string promised; // what the warning says the header promises
};

void PrintTo(const ShortFileCase& shortFile, std::ostream* os)
{
    *os << shortFile.name;
}

// Where each container keeps its data size, and the value that claims gigabytes there.
void claimGigabytes(std::string& bytes, int major)
{
    const auto put = [&](size_t at, uint64_t value, int size, bool bigEndian) {
        for (int i = 0; i < size; ++i)
            bytes[at + (bigEndian ? size - 1 - i : i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    if (major == SF_FORMAT_RF64)
        put(28, 6000000000, 8, false); // ds64: the data size after the RIFF size
    else if (major == SF_FORMAT_W64)
        put(bytes.find("data\xf3\xac") + 16, 6000000000 + 24, 8, false); // counts its GUID and size
    else if (major == SF_FORMAT_WAV)
        put(bytes.find("data") + 4, 0xF0000000, 4, false);
    else
        put(bytes.find("SSND") + 4, 0xF0000000 + 8, 4, true); // counts its offset and block size
}

class ShortFiles : public testing::TestWithParam<ShortFileCase> {};

TEST_P(ShortFiles, WarnWithBothLengthsInEveryContainer)
{
    const ShortFileCase& shortFile = GetParam();
    ScratchFolder folder;
    Audio track = bassAndTone(48000, 2, 1.0);
    track.format = shortFile.format;
    writeAudio(folder / "whole", track);
    std::ifstream in(folder / "whole", std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (shortFile.cut)
        bytes.resize(bytes.size() * 4 / 10);
    else
        claimGigabytes(bytes, shortFile.format & SF_FORMAT_TYPEMASK);
    std::ofstream(folder / shortFile.file, std::ios::binary) << bytes;

    const ToolResult result = runTool(folder.path(), {"render", shortFile.file, "-o", "out.wav", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const json warnings = json::parse(result.out).at("warnings");
    ASSERT_EQ(warnings.size(), 1u) << result.out;
    const std::string warning = warnings[0];
    const std::string read = shortFile.cut ? "0." : "1.00 s although";
    EXPECT_EQ(warning.rfind("the track file \"" + std::string(shortFile.file) + "\" ends after " + read, 0),
              0u)
        << warning;
    EXPECT_NE(warning.find("although its header promises " + shortFile.promised + "; the output is as long"),
              std::string::npos)
        << warning;
}

constexpr int kPcm16 = SF_FORMAT_PCM_16;

INSTANTIATE_TEST_SUITE_P(
    Containers, ShortFiles,
    testing::Values(
        ShortFileCase{"CutWav", SF_FORMAT_WAV | kPcm16, "cut.wav", true, "1.00 s"},
        ShortFileCase{"CutAiff", SF_FORMAT_AIFF | kPcm16, "cut.aiff", true, "1.00 s"},
        ShortFileCase{"CutRf64", SF_FORMAT_RF64 | kPcm16, "cut.rf64", true, "1.00 s"},
        ShortFileCase{"CutWave64", SF_FORMAT_W64 | kPcm16, "cut.w64", true, "1.00 s"},
        ShortFileCase{"WavClaimingGigabytes", SF_FORMAT_WAV | kPcm16, "big.wav", false, "20971.52 s"},
        ShortFileCase{"AiffClaimingGigabytes", SF_FORMAT_AIFF | kPcm16, "big.aiff", false, "20971.52 s"},
        ShortFileCase{"Rf64ClaimingGigabytes", SF_FORMAT_RF64 | kPcm16, "big.rf64", false, "31250.00 s"},
        ShortFileCase{"Wave64ClaimingGigabytes", SF_FORMAT_W64 | kPcm16, "big.w64", false, "31250.00 s"}),
    [](const testing::TestParamInfo<ShortFileCase>& info) { return std::string(info.param.name); });

// Inputs through a FIFO, in each container: the render is the file's, and no
// length is claimed that the stream did not state. RF64, which libsndfile
// reads from a FIFO from the wrong byte, is refused with the reason.
struct FifoCase {
    const char* name;
    int format;
    const char* file;
};

void PrintTo(const FifoCase& fifo, std::ostream* os)
{
    *os << fifo.name;
}

class FifoInputs : public testing::TestWithParam<FifoCase> {};

// Renders with `input` given as the track or as the lead, through a FIFO or as
// the file itself.
ToolResult renderWithInput(const ScratchFolder& folder, const std::string& input, bool asLead,
                           bool throughFifo, const std::string& out)
{
    std::unique_ptr<FifoFeeder> feeder;
    std::string given = input;
    if (throughFifo) {
        given = "fifo-" + out + "-" + input;
        const std::vector<char> bytes = fileBytes(folder / input);
        feeder = std::make_unique<FifoFeeder>(folder / given, bytes, bytes.size());
    }
    const std::vector<std::string> args =
        asLead ? std::vector<std::string>{"render", "track.wav", "--sidechain", given, "-o", out, "--json"}
               : std::vector<std::string>{"render", given, "-o", out, "--json"};
    RunningTool tool(folder.path(), args);
    if (feeder)
        feeder->finish();
    return tool.wait();
}

TEST_P(FifoInputs, RenderAsTheFileDoesAndClaimNoLengthTheyDoNotState)
{
    const FifoCase& fifo = GetParam();
    ScratchFolder folder;
    Audio audio = bassAndTone(48000, 2, 1.0);
    audio.format = fifo.format;
    writeAudio(folder / fifo.file, audio);
    writeAudio(folder / "track.wav", bassAndTone(48000, 2, 1.0));

    for (const bool asLead : {false, true}) {
        const std::string role = asLead ? "lead" : "track";
        const ToolResult throughFifo = renderWithInput(folder, fifo.file, asLead, true, role + "-fifo.wav");
        if ((fifo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64) {
            EXPECT_EQ(throughFifo.status, 1);
            EXPECT_NE(throughFifo.err.find("is RF64 in a FIFO, which libsndfile reads from the wrong byte"),
                      std::string::npos)
                << throughFifo.err;
            continue;
        }
        ASSERT_EQ(throughFifo.status, 0) << role << ": " << throughFifo.err;
        const ToolResult fromFile = renderWithInput(folder, fifo.file, asLead, false, role + "-file.wav");
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        EXPECT_EQ(readAudio(folder / (role + "-fifo.wav")).channels,
                  readAudio(folder / (role + "-file.wav")).channels)
            << role;

        const json summary = json::parse(throughFifo.out);
        EXPECT_TRUE(summary.at("warnings").empty()) << role << ": " << throughFifo.out;
        EXPECT_EQ(summary.at("frames").get<int64_t>(), 48000) << role;
        if (asLead && !summary.at("sidechain_seconds").is_null()) {
            EXPECT_NEAR(summary.at("sidechain_seconds").get<double>(), 1.0, 1e-3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, FifoInputs,
                         testing::Values(FifoCase{"Wav", SF_FORMAT_WAV | kPcm16, "in.wav"},
                                         FifoCase{"Aiff", SF_FORMAT_AIFF | kPcm16, "in.aiff"},
                                         FifoCase{"Wave64", SF_FORMAT_W64 | kPcm16, "in.w64"},
                                         FifoCase{"Flac", SF_FORMAT_FLAC | kPcm16, "in.flac"},
                                         FifoCase{"OggVorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "in.ogg"},
                                         FifoCase{"Rf64", SF_FORMAT_RF64 | kPcm16, "in.rf64"}),
                         [](const testing::TestParamInfo<FifoCase>& info) {
                             return std::string(info.param.name);
                         });

// Where libsndfile writes an empty file that readers open, the output is
// empty; FLAC, MP3 and Opus would be files that no reader opens, so refused.
TEST(UnusualSamples, AnEmptyTrackGivesAnEmptyOutputWhereTheFormatHoldsOne)
{
    ScratchFolder folder;
    writeAudio(folder / "empty.wav", sine(48000, 2, 0.0, 100.0, 0.5));
    for (const char* out : {"out.wav", "out.aiff", "out.w64", "out.rf64", "out.ogg"}) {
        const ToolResult result = runTool(folder.path(), {"render", "empty.wav", "-o", out, "--json"});
        ASSERT_EQ(result.status, 0) << out << ": " << result.err;
        EXPECT_EQ(json::parse(result.out).at("notes")[0],
                  "the track holds no audio (0 frames), so neither does the output");
        EXPECT_EQ(readAudio(folder / out).frames(), 0u) << out;
    }
    for (const char* out : {"out.flac", "out.mp3", "out.opus"}) {
        const ToolResult result = runTool(folder.path(), {"render", "empty.wav", "-o", out});
        EXPECT_EQ(result.status, 1) << out;
        EXPECT_NE(result.err.find("the track holds no audio (0 frames), and an empty"), std::string::npos)
            << result.err;
        EXPECT_FALSE(std::filesystem::exists(folder / out));
    }
}

// NaN and infinities are counted as the files hold them: once in a mono file,
// and in a lead before resampling spreads them.
TEST(UnusualSamples, NonFiniteSamplesAreCountedAsTheFilesHoldThem)
{
    ScratchFolder folder;
    Audio track = bassAndTone(48000, 1, 0.5);
    track.channels[0][1000] = std::numeric_limits<float>::quiet_NaN();
    writeAudio(folder / "track.wav", track);
    Audio lead = kickBursts(44100, 1, 0.5);
    lead.channels[0][2000] = std::numeric_limits<float>::quiet_NaN();
    writeAudio(folder / "lead.wav", lead);

    const ToolResult result = renderIn(folder, "track.wav", "lead.wav", "out.wav");
    ASSERT_EQ(result.status, 0) << result.err;
    const json warnings = json::parse(result.out).at("warnings");
    ASSERT_EQ(warnings.size(), 2u) << result.out;
    EXPECT_EQ(warnings[0].get<std::string>().rfind("the track holds 1 sample that is NaN or infinite;", 0),
              0u)
        << warnings[0];
    EXPECT_EQ(
        warnings[1].get<std::string>().rfind("the sidechain holds 1 sample that is NaN or infinite;", 0), 0u)
        << warnings[1];
}

TEST(UnusualSamples, InfiniteLeadSamplesAreLeftOutOfThePeaksAndCounted)
{
    ScratchFolder folder;
    writeAudio(folder / "track.wav", bassAndTone(48000, 2, 0.5));
    Audio lead = kickBursts(48000, 2, 0.5);
    lead.channels[0][100] = std::numeric_limits<float>::infinity();
    lead.channels[1][200] = -std::numeric_limits<float>::infinity();
    writeAudio(folder / "lead.wav", lead);

    const ToolResult result = renderIn(folder, "track.wav", "lead.wav", "out.wav");
    ASSERT_EQ(result.status, 0) << result.err;
    const json summary = json::parse(result.out);
    EXPECT_NEAR(summary.at("sidechain_peak_dbfs").get<double>(), 20 * std::log10(0.5), 0.05);
    EXPECT_NE(summary.at("warnings")[0].get<std::string>().find(
                  "the sidechain holds 2 samples that are NaN or infinite"),
              std::string::npos);
    const ToolResult text =
        runTool(folder.path(), {"render", "track.wav", "--sidechain", "lead.wav", "-o", "text.wav"});
    EXPECT_EQ(text.out.find("inf dBFS"), std::string::npos) << text.out;
}

} // namespace
} // namespace clitest
