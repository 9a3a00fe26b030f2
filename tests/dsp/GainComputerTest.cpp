// Gain computer: static curve, depth, hold count, attack and release.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineHarness.hpp"
#include "GainComputer.hpp"

namespace tavelin::testing {
namespace {

constexpr double kRate = 48000.0;

TEST(GainComputer, KneeTableAtRatio4)
{
    const double slope = 1.0 - 1.0 / 4.0;
    struct Case {
        float over;
        double depth;
        double target;
    };
    const Case cases[] = {
        {-10.0f, 18.0, 0.0},      {-3.0f, 18.0, 0.0}, // the knee starts from 0
        {0.0f, 18.0, 9.0 / 16.0},                     // 0.75 * 9 / 12
        {3.0f, 18.0, 2.25},                           // both pieces meet at 3 S
        {20.0f, 18.0, 15.0},      {20.0f, 6.0, 6.0},  // limited by depth
        {20.0f, 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(staticReductionDb(c.over, slope, c.depth), c.target) << "over " << c.over;
    EXPECT_EQ(staticReductionDb(40.0f, 0.0, 18.0), 0.0); // ratio 1
}

// A loud constant sidechain: the target is `depth` from the first sample.
struct SteadyDetector {
    DuckingEngine engine;
    StereoScene scene;

    SteadyDetector(SettingOverrides overrides, size_t frames)
        : engine(makeEngine(kRate, overrides)), scene(silence(frames), constant(0.5f, frames))
    {
        engine.settings[kKeyFilter] = 0.0f;
    }
};

TEST(GainComputer, RatioOneOrDepthZeroReduceNothing)
{
    for (auto [index, value] : {std::pair{kRatio, 1.0f}, std::pair{kDepth, 0.0f}}) {
        SteadyDetector run({{index, value}, {kThreshold, -60.0f}}, 4800);
        run.scene.processAll(run.engine, 512);
        EXPECT_EQ(run.engine.reductionDb, 0.0);
        EXPECT_EQ(run.engine.meters.reduction, 0.0f);
    }
}

TEST(GainComputer, AttackIsAOnePoleTimeConstant)
{
    // attack 2 ms = 96 samples at 48 kHz; target = depth 6 dB from the first sample.
    SteadyDetector run({}, 96 * 20);
    run.scene.processBlock(run.engine, 0, 96);
    EXPECT_NEAR(run.engine.reductionDb, 6.0 * (1.0 - std::exp(-1.0)), 1e-9);
    run.scene.processBlock(run.engine, 96, 96 * 19);
    EXPECT_NEAR(run.engine.reductionDb, 6.0, 1e-7);
    EXPECT_LE(run.engine.reductionDb, 6.0);
}

// A burst then silence, sample by sample: heldDb and reductionDb per frame.
struct BurstTrace {
    std::vector<double> held, reduction, holdLeft;
};

BurstTrace traceBurst(float holdMs, size_t frames, float releaseMs = 140.0f)
{
    std::vector<float> side = silence(frames);
    std::fill(side.begin(), side.begin() + 480, 0.5f);
    DuckingEngine engine = makeEngine(kRate, {{kKeyFilter, 0.0f}, {kHold, holdMs}, {kRelease, releaseMs}});
    StereoScene scene(silence(frames), side);
    BurstTrace trace;
    for (size_t i = 0; i < frames; ++i) {
        scene.processBlock(engine, i, 1);
        trace.held.push_back(engine.heldDb);
        trace.reduction.push_back(engine.reductionDb);
        trace.holdLeft.push_back(engine.holdSamples);
    }
    return trace;
}

// The last frame whose target was at or above the held value restarted the hold.
size_t lastRise(const BurstTrace& trace, double holdLength)
{
    size_t last = 0;
    for (size_t i = 0; i < trace.holdLeft.size(); ++i)
        if (trace.holdLeft[i] == holdLength && trace.held[i] > 0.0)
            last = i;
    return last;
}

TEST(GainComputer, HoldKeepsTheTargetFor1200SamplesAt25ms)
{
    const BurstTrace trace = traceBurst(25.0f, 9600);
    const size_t rise = lastRise(trace, 1200.0);
    ASSERT_GT(rise, 480u);
    for (size_t i = rise + 1; i <= rise + 1200; ++i) {
        ASSERT_EQ(trace.held[i], trace.held[rise]) << "frame " << i - rise << " after the last rise";
        ASSERT_GE(trace.reduction[i], trace.reduction[i - 1]);
    }
    EXPECT_LT(trace.held[rise + 1201], trace.held[rise]);
    EXPECT_LT(trace.reduction[rise + 1201], trace.reduction[rise + 1200]);
}

TEST(GainComputer, HoldZeroRecedesOnTheSampleAfterTheLastRise)
{
    const BurstTrace trace = traceBurst(0.0f, 4800);
    size_t rise = 0;
    for (size_t i = 1; i < trace.held.size(); ++i)
        if (trace.held[i] >= trace.held[i - 1] && trace.held[i] > 0.0)
            rise = i;
    ASSERT_GT(rise, 480u);
    EXPECT_LT(trace.held[rise + 1], trace.held[rise]);
    EXPECT_LT(trace.reduction[rise + 1], trace.reduction[rise]);
}

TEST(GainComputer, ReleaseReachesExactlyZeroThroughTheFloor)
{
    const BurstTrace trace = traceBurst(25.0f, 24000, 10.0f);
    EXPECT_EQ(trace.reduction.back(), 0.0);
    double smallestNonZero = 1.0;
    for (double r : trace.reduction) {
        EXPECT_LE(r, 6.0);
        if (r > 0.0)
            smallestNonZero = std::min(smallestNonZero, r);
    }
    EXPECT_GE(smallestNonZero, 1e-8);
}

TEST(GainComputer, ReleaseTimeConstant)
{
    // After the hold the held value follows the falling target; with the
    // sidechain cut to silence, the target drops as the envelope falls, so
    // compare against the release of a step instead: release 140 ms.
    SteadyDetector run({{kHold, 0.0f}, {kThreshold, -60.0f}}, 48000);
    run.scene.processBlock(run.engine, 0, 4800);
    ASSERT_NEAR(run.engine.reductionDb, 6.0, 1e-6);
    const double start = run.engine.reductionDb;
    run.engine.settings[kDepth] = 0.0f;             // the target falls to 0 at once
    run.scene.processBlock(run.engine, 4800, 6720); // 140 ms
    EXPECT_NEAR(run.engine.reductionDb, start * std::exp(-1.0), 1e-9);
}

TEST(GainComputer, ReductionEvolvesWhileBypassed)
{
    SteadyDetector run({{kBypass, 1.0f}}, 9600);
    run.scene.processBlock(run.engine, 0, 4800);
    EXPECT_NEAR(run.engine.reductionDb, 6.0, 1e-6);
    EXPECT_EQ(run.engine.meters.reduction, 0.0f);
    run.engine.settings[kBypass] = 0.0f;
    run.scene.processBlock(run.engine, 4800, 1);
    EXPECT_NEAR(run.engine.meters.reduction, 6.0f, 1e-5f);
}

// Levels right at the edges of the knee and of full depth follow the curve.
TEST(GainComputer, LevelsAroundTheCurveEdgesFollowTheCurve)
{
    const float threshold = -28.0f;
    const double slope = 0.75, depth = 6.0;
    const double fullDepthOver = depth / slope; // 8 dB over the threshold
    for (double over :
         {-40.0, -3.02, -3.0, -2.99, 0.0, 2.99, 3.0, 7.99, fullDepthOver - 0.011, fullDepthOver - 0.001,
          fullDepthOver, fullDepthOver + 0.009, fullDepthOver + 0.02, 30.0}) {
        const float level = static_cast<float>(std::pow(10.0, (threshold + over) / 20.0));
        DuckingEngine engine = makeEngine(kRate, {{kKeyFilter, 0.0f}, {kThreshold, threshold}});
        StereoScene scene(silence(4), constant(level, 4));
        scene.processAll(engine, 4);
        // The curve, spelled out: level in dB in single precision, then the knee.
        const float levelDb = 20.0f * std::log10(std::max(level, 3.16228e-5f));
        const float overDb = levelDb - threshold;
        double expected = 0.0;
        if (overDb >= 3.0f)
            expected = slope * overDb;
        else if (overDb > -3.0f)
            expected = slope * (overDb + 3.0) * (overDb + 3.0) / 12.0;
        expected = std::min(std::max(expected, 0.0), depth);
        EXPECT_NEAR(engine.heldDb, expected, 1e-5) << over << " dB over";
    }
}

} // namespace
} // namespace tavelin::testing
