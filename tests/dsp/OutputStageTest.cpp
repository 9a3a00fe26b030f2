// Output stage: the three listening paths, mix, output gain, bypass and the
// non-finite guard.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineHarness.hpp"

namespace tavelin::testing {
namespace {

constexpr double kRate = 48000.0;
constexpr size_t kSettle = 48000; // one second: every smoother at its target
constexpr float kSidechain = 0.5f;

TEST(OutputStage, ListeningPathsMixAndOutputGain)
{
    // Full band under a steady 6 dB reduction, so the processed sample is x*G.
    const double G = std::pow(10.0f, -6.0f / 20.0f);
    struct Case {
        float mix, monitor;
        double (*expected)(double x, double d, double G);
    };
    const Case cases[] = {
        {0.0f, 0.0f, [](double x, double, double) { return x; }},
        {50.0f, 0.0f, [](double x, double, double G) { return x + 0.5 * (x * G - x); }},
        {100.0f, 0.0f, [](double x, double, double G) { return x * G; }},
        {0.0f, 1.0f, [](double, double d, double) { return d; }}, // heard in full whatever mix says
        {100.0f, 1.0f, [](double, double d, double) { return d; }},
        {0.0f, 2.0f, [](double x, double, double G) { return x - x * G; }},
        {100.0f, 2.0f, [](double x, double, double G) { return x - x * G; }},
    };
    for (float outputDb : {0.0f, -18.0f, 6.0f})
        for (const Case& c : cases) {
            DuckingEngine engine = makeEngine(kRate, {{kKeyFilter, 0.0f},
                                                      {kThreshold, -60.0f},
                                                      {kMode, 1.0f},
                                                      {kMix, c.mix},
                                                      {kMonitor, c.monitor},
                                                      {kOutput, outputDb}});
            StereoScene scene(noise(0.5, kSettle + 2400, 11), constant(kSidechain, kSettle + 2400));
            scene.processAll(engine, 512);
            const double outputGain = std::pow(10.0f, outputDb / 20.0f);
            for (size_t i = kSettle; i < scene.frames(); ++i) {
                const double expected = outputGain * c.expected(scene.mainLeft[i], kSidechain, G);
                ASSERT_NEAR(scene.outLeft[i], expected, 2e-7) << "mix " << c.mix << ", monitor " << c.monitor
                                                              << ", output " << outputDb << ", frame " << i;
            }
        }
}

TEST(OutputStage, DifferenceWithoutReductionIsExactSilence)
{
    DuckingEngine engine = makeEngine(kRate, {{kMonitor, 2.0f}});
    StereoScene scene(noise(0.5, kSettle * 2, 2), silence(kSettle * 2));
    scene.processAll(engine, 512);
    for (size_t i = kSettle; i < scene.frames(); ++i)
        ASSERT_EQ(scene.outLeft[i], 0.0f) << "frame " << i;
}

TEST(OutputStage, DetectorListeningOfTheTrackIsTheInputTimesOutputGain)
{
    DuckingEngine engine =
        makeEngine(kRate, {{kMonitor, 1.0f}, {kSource, 1.0f}, {kKeyFilter, 0.0f}, {kOutput, -6.0f}});
    StereoScene scene(noise(0.5, kSettle + 2400, 4), silence(kSettle + 2400));
    scene.processAll(engine, 512);
    const double outputGain = std::pow(10.0f, -6.0f / 20.0f);
    for (size_t i = kSettle; i < scene.frames(); ++i)
        ASSERT_NEAR(scene.outLeft[i], scene.mainLeft[i] * outputGain, 1e-7) << "frame " << i;
}

TEST(OutputStage, BypassRampsToTheSanitisedInputBitForBit)
{
    const size_t frames = kSettle * 3;
    std::vector<float> main = sine(200.0, 0.5, kRate, frames);
    main[frames - 3] = 100.0f;
    main[frames - 2] = std::nanf("");
    main[frames - 1] = -INFINITY;
    DuckingEngine engine = makeEngine(kRate, {{kKeyFilter, 0.0f},
                                              {kThreshold, -60.0f},
                                              {kDepth, 18.0f},
                                              {kMode, 1.0f},
                                              {kMonitor, 2.0f},
                                              {kOutput, -18.0f}});
    engine.settings[kMonitor] = 0.0f;
    engine.settings[kOutput] = 0.0f;
    StereoScene scene(main, constant(kSidechain, frames));
    scene.processBlock(engine, 0, static_cast<uint32_t>(kSettle));

    // Entering bypass during an 18 dB cut: no step beyond the signal's own.
    engine.settings[kBypass] = 1.0f;
    engine.settings[kMonitor] = 2.0f;  // ignored while bypassed
    engine.settings[kOutput] = -18.0f; // ignored while bypassed
    scene.processBlock(engine, kSettle, static_cast<uint32_t>(kSettle));
    const double ownStep = kTwoPi * 200.0 / kRate * 0.5;
    for (size_t i = kSettle; i < 2 * kSettle; ++i)
        ASSERT_LE(std::fabs(double(scene.outLeft[i]) - scene.outLeft[i - 1]), ownStep) << "frame " << i;
    EXPECT_NEAR(engine.reductionDb, 18.0, 1e-6); // the gain computer keeps running

    // Settled: the sanitised input itself.
    scene.processBlock(engine, 2 * kSettle, static_cast<uint32_t>(kSettle));
    for (size_t i = 2 * kSettle; i < frames - 3; ++i)
        ASSERT_EQ(scene.outLeft[i], scene.mainLeft[i]) << "frame " << i;
    EXPECT_EQ(scene.outLeft[frames - 3], 64.0f);
    EXPECT_EQ(scene.outLeft[frames - 2], 0.0f);
    EXPECT_EQ(scene.outLeft[frames - 1], 0.0f);

    // Leaving bypass brings the cut back smoothly.
    StereoScene back(sine(200.0, 0.5, kRate, kSettle), constant(kSidechain, kSettle));
    back.outLeft[0] = scene.outLeft[frames - 4];
    engine.settings[kBypass] = 0.0f;
    engine.settings[kMonitor] = 0.0f;
    engine.settings[kOutput] = 0.0f;
    back.processAll(engine, 512);
    for (size_t i = 1; i < kSettle; ++i)
        ASSERT_LE(std::fabs(double(back.outLeft[i]) - back.outLeft[i - 1]), ownStep) << "frame " << i;
    EXPECT_NEAR(back.outLeft.back(), back.mainLeft.back() * std::pow(10.0, -18.0 / 20.0), 1e-4);
}

TEST(OutputStage, NonFiniteResultPassesTheDrySampleAndClearsOnlyThatChannelsCut)
{
    DuckingEngine engine = makeEngine(kRate, {{kThreshold, -60.0f}});
    StereoScene scene(sine(100.0, 0.5, kRate, 4801), kicks(0.9, 1.0, kRate, 4801));
    scene.processBlock(engine, 0, 4800);
    DuckingEngine reference = engine;
    engine.cutLeft.ic1eq = std::nan("");

    scene.processBlock(engine, 4800, 1);
    const float referenceRight = scene.outRight[4800];
    EXPECT_EQ(scene.outLeft[4800], scene.mainLeft[4800]);
    EXPECT_EQ(engine.cutLeft.ic1eq, 0.0);
    EXPECT_EQ(engine.cutLeft.ic2eq, 0.0);

    scene.processBlock(reference, 4800, 1);
    EXPECT_EQ(scene.outRight[4800], referenceRight);
    EXPECT_EQ(engine.cutRight.ic1eq, reference.cutRight.ic1eq);
    EXPECT_EQ(engine.cutRight.ic2eq, reference.cutRight.ic2eq);
    EXPECT_EQ(engine.keyLeft.ic1eq, reference.keyLeft.ic1eq);
    EXPECT_EQ(engine.keyLeft.ic2eq, reference.keyLeft.ic2eq);
    EXPECT_EQ(engine.reductionDb, reference.reductionDb);
}

// A broken state in the middle of a block: the frames after the guard's in
// the same block run from the cleared state (the harness holds them to the
// plain engine). A broken detector state makes every result non-finite: every
// frame passes its dry sample.
TEST(OutputStage, GuardInsideABlockClearsTheCutForTheFramesAfterIt)
{
    DuckingEngine engine = makeEngine(kRate, {{kThreshold, -60.0f}});
    StereoScene scene(sine(100.0, 0.5, kRate, 9600), kicks(0.9, 1.0, kRate, 9600));
    scene.processBlock(engine, 0, 4805);
    engine.cutRight.ic2eq = std::nan("");
    scene.processBlock(engine, 4805, 40);
    EXPECT_EQ(scene.outRight[4805], scene.mainRight[4805]);
    EXPECT_TRUE(std::isfinite(engine.cutRight.ic2eq));

    engine.keyLeft.ic1eq = INFINITY;
    scene.processBlock(engine, 4845, 100);
    for (size_t i = 4845; i < 4945; ++i)
        ASSERT_EQ(scene.outLeft[i], scene.mainLeft[i]) << "frame " << i;
}

} // namespace
} // namespace tavelin::testing
