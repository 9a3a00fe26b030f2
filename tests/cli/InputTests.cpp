// Inputs that differ from the plug-in's own shape: mono files, a lead at
// another sample rate, a lead shorter or longer than the track; and inputs
// that are not what they claim: damaged, cut off, empty, not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "AudioFiles.hpp"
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

TEST(UnusualSamples, AnEmptyTrackGivesAnEmptyOutputAndSaysSo)
{
    ScratchFolder folder;
    writeAudio(folder / "empty.wav", sine(48000, 2, 0.0, 100.0, 0.5));
    const ToolResult result = runTool(folder.path(), {"render", "empty.wav", "-o", "out.wav", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(json::parse(result.out).at("notes")[0],
              "the track holds no audio (0 frames), so neither does the output");
    EXPECT_EQ(readAudio(folder / "out.wav").frames(), 0u);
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
