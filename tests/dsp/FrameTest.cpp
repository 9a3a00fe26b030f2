// The block frame: block-size independence, aliasing, rate validation, input
// sanitising and the fade-in after a reset.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EngineHarness.hpp"

namespace tavelin::testing {
namespace {

constexpr double kRate = 48000.0;

StereoScene musicalScene(size_t frames, double kickPeriodSeconds = 0.25)
{
    StereoScene scene(bassAndPad(0.25, kRate, frames), kicks(0.9, kickPeriodSeconds, kRate, frames));
    scene.mainRight = noise(0.3, frames, 9);
    return scene;
}

// A block runs in sub-blocks that end on the grid, so block lengths cut the
// stretches differently. Over a second of kicks the reduction attacks, holds
// and releases, in both modes and while the zone glides.
TEST(Frame, BlockSizeDoesNotChangeTheOutput)
{
    struct Case {
        float mode;
        bool glide; // the zone glides from 300 Hz to 80 Hz across the grid
        double kickPeriodSeconds;
    };
    const size_t frames = 48000;
    for (const Case& c : {Case{0.0f, true, 0.25}, Case{0.0f, false, 0.5}, Case{1.0f, false, 0.5}}) {
        std::vector<float> reference;
        for (uint32_t blockSize : {4096u, 1u, 15u, 16u, 512u, 33u}) {
            DuckingEngine engine = makeEngine(kRate, {{kFrequency, c.glide ? 300.0f : 80.0f},
                                                      {kLink, 0.0f},
                                                      {kKeyFrequency, 60.0f},
                                                      {kMode, c.mode}});
            engine.settings[kFrequency] = 80.0f;
            StereoScene scene = musicalScene(frames, c.kickPeriodSeconds);
            scene.processAll(engine, blockSize);
            std::vector<float> both = scene.outLeft;
            both.insert(both.end(), scene.outRight.begin(), scene.outRight.end());
            if (reference.empty())
                reference = both;
            EXPECT_EQ(both, reference)
                << "mode " << c.mode << (c.glide ? ", glide" : "") << ", blocks of " << blockSize;
        }
    }
}

TEST(Frame, OutputsMayAliasTheMainInputs)
{
    const size_t frames = 9600;
    DuckingEngine separate = makeEngine(kRate);
    DuckingEngine aliased = makeEngine(kRate);
    StereoScene a = musicalScene(frames);
    StereoScene b = musicalScene(frames);
    a.processAll(separate, 512);
    const float* inputs[4] = {b.mainLeft.data(), b.mainRight.data(), b.sideLeft.data(), b.sideRight.data()};
    float* outputs[2] = {b.mainLeft.data(), b.mainRight.data()};
    processChecked(aliased, inputs, outputs, static_cast<uint32_t>(frames));
    EXPECT_EQ(b.mainLeft, a.outLeft);
    EXPECT_EQ(b.mainRight, a.outRight);
}

TEST(Frame, SampleRateValidation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double asked, used;
    };
    const Case cases[] = {{0.0, 48000.0},   {-44100.0, 48000.0}, {nan, 48000.0},
                          {inf, 48000.0},   {-inf, 48000.0},     {7999.0, 48000.0},
                          {8000.0, 8000.0}, {44100.0, 44100.0},  {384000.0, 384000.0}};
    for (const Case& c : cases) {
        DuckingEngine engine;
        engine.reset(c.asked);
        EXPECT_EQ(engine.sampleRate, c.used) << c.asked;
    }
}

TEST(Frame, ZoneAbove042OfTheRateIsCutThere)
{
    DuckingEngine engine = makeEngine(8000.0, {{kFrequency, 12000.0f}});
    StereoScene scene(silence(1), silence(1));
    scene.processBlock(engine, 0, 1);
    BandFilter expected;
    expected.setBell(3360.0, 2.5, 0.0, 8000.0);
    EXPECT_EQ(engine.cutLeft.a1, expected.a1);
    EXPECT_EQ(engine.cutLeft.a2, expected.a2);
    EXPECT_EQ(engine.cutRight.a3, expected.a3);
}

TEST(Frame, InputSamplesAreSanitisedEverywhere)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // After 16 silent frames, bad values in both halves of a grid interval:
    // in blocks of 16 it is read as one sub-block, in blocks of 1 frame by frame.
    const std::vector<float> main = {100.0f,  -100.0f, nan,    inf, -inf, 64.0f, 0.5f,  0.5f,
                                     -100.0f, nan,     100.0f, inf, -inf, 0.5f,  64.0f, 0.25f};
    const std::vector<float> side = {nan,  inf,  -inf, 100.0f,  nan,  nan,  nan,  0.0f,
                                     0.0f, 0.0f, nan,  -100.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<float> expected = {64.0f,  -64.0f, 0.0f,  0.0f, 0.0f, 64.0f, 0.5f,  0.5f,
                                         -64.0f, 0.0f,   64.0f, 0.0f, 0.0f, 0.5f,  64.0f, 0.25f};
    const auto afterSilence = [](const std::vector<float>& v) {
        std::vector<float> padded(16, 0.0f);
        padded.insert(padded.end(), v.begin(), v.end());
        return padded;
    };
    for (const uint32_t blockSize : {16u, 1u}) {
        DuckingEngine engine = makeEngine(kRate, {{kMonitor, 0.0f}});
        StereoScene scene(afterSilence(main), afterSilence(side));
        scene.processAll(engine, blockSize);
        // No reduction reaches the bell before the next grid frame: the output is the sanitised input.
        const std::vector<float> out(scene.outLeft.begin() + 16, scene.outLeft.end());
        EXPECT_EQ(out, expected) << "blocks of " << blockSize;
        EXPECT_TRUE(std::isfinite(engine.envelope));
        if (blockSize == 16) { // the meters of the block with the bad values
            EXPECT_NEAR(engine.meters.in_peak, 20.0f * std::log10(64.0f), 1e-4f);
            EXPECT_NEAR(engine.meters.key_peak, 20.0f * std::log10(64.0f), 1e-4f);
        }
    }
}

TEST(Frame, OutputFadesFromDryAfterAReset)
{
    // Output gain -12 dB: the gain glides from unity with the 10 ms smoother,
    // and so does the wet share.
    DuckingEngine engine = makeEngine(kRate, {{kOutput, -12.0f}});
    StereoScene scene(constant(0.5f, 2400), silence(2400));
    scene.processAll(engine, 2400);
    const double target = std::pow(10.0f, -12.0f / 20.0f);
    const double b = std::exp(-1.0 / 480.0);
    for (size_t i : {0u, 47u, 479u, 959u, 2399u}) {
        const double gain = target + (1.0 - target) * std::pow(b, static_cast<double>(i + 1));
        EXPECT_NEAR(scene.outLeft[i], 0.5 * gain, 1e-6) << "frame " << i;
    }
    EXPECT_NEAR(engine.mixSmooth, 1.0 - std::pow(b, 2400.0), 1e-12);
}

TEST(Frame, CounterRunsOnAcrossBlocksAndWraps)
{
    DuckingEngine engine = makeEngine(kRate);
    StereoScene scene = musicalScene(100);
    scene.processAll(engine, 30);
    EXPECT_EQ(engine.sampleCounter, 100u);
    engine.sampleCounter = 0xFFFFFFF0u;
    scene.processBlock(engine, 0, 20);
    EXPECT_EQ(engine.sampleCounter, 4u);
}

} // namespace
} // namespace tavelin::testing
