// Inputs that differ from the plug-in's own shape: mono files, a lead at
// another sample rate, a lead shorter or longer than the track.
#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
} // namespace clitest
