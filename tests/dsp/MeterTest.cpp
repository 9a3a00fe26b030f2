// Meters: per-block peaks in dB with a -90 dB floor, and the block's largest reduction.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineHarness.hpp"

namespace tavelin::testing {
namespace {

constexpr double kRate = 48000.0;
constexpr float kFloorDb = -89.99999f; // 20 log10(3.16228e-5) in single precision

struct Readings {
    float in, out, key, reduction;
};

Readings read(const DuckingEngine& engine)
{
    return {engine.meters.in_peak, engine.meters.out_peak, engine.meters.key_peak, engine.meters.reduction};
}

TEST(Meters, TableOfReadings)
{
    struct Case {
        const char* what;
        SettingOverrides settings;
        float main, side; // constant inputs
        Readings expected;
    };
    const Case cases[] = {
        {"silence", {}, 0.0f, 0.0f, {kFloorDb, kFloorDb, kFloorDb, 0.0f}},
        {"full-scale input", {}, 1.0f, 0.0f, {0.0f, 0.0f, kFloorDb, 0.0f}},
        {"input beyond the limit",
         {},
         100.0f,
         0.0f,
         {20.0f * std::log10(64.0f), 20.0f * std::log10(64.0f), kFloorDb, 0.0f}},
        {"sidechain +6 dB, filter on",
         {{kKeyGain, 6.0f}, {kDepth, 0.0f}},
         0.0f,
         0.5f,
         {kFloorDb, kFloorDb, -0.0206f, 0.0f}},
        {"sidechain +6 dB, filter off",
         {{kKeyGain, 6.0f}, {kDepth, 0.0f}, {kKeyFilter, 0.0f}},
         0.0f,
         0.5f,
         {kFloorDb, kFloorDb, -0.0206f, 0.0f}},
        {"track source",
         {{kSource, 1.0f}, {kKeyGain, -6.0f}, {kDepth, 0.0f}},
         0.5f,
         1.0f,
         {-6.0206f, -6.0206f, -12.0206f, 0.0f}},
    };
    for (const Case& c : cases) {
        DuckingEngine engine = makeEngine(kRate, c.settings);
        StereoScene scene(constant(c.main, 512), constant(c.side, 512));
        scene.processAll(engine, 512);
        const Readings r = read(engine);
        EXPECT_NEAR(r.in, c.expected.in, 1e-3f) << c.what;
        EXPECT_NEAR(r.out, c.expected.out, 1e-3f) << c.what;
        EXPECT_NEAR(r.key, c.expected.key, 1e-3f) << c.what;
        EXPECT_EQ(r.reduction, c.expected.reduction) << c.what;
    }
}

TEST(Meters, EmptyBlockReadsTheFloorAndChangesNothing)
{
    DuckingEngine engine = makeEngine(kRate, {{kThreshold, -60.0f}});
    StereoScene scene(noise(0.5, 1000, 1), noise(0.5, 1000, 2));
    scene.processAll(engine, 1000);
    ASSERT_GT(engine.meters.reduction, 0.0f);
    const DuckingEngine before = engine;
    scene.processBlock(engine, 0, 0);
    const Readings r = read(engine);
    EXPECT_EQ(r.in, kFloorDb);
    EXPECT_EQ(r.out, kFloorDb);
    EXPECT_EQ(r.key, kFloorDb);
    EXPECT_EQ(r.reduction, 0.0f);
    EXPECT_EQ(engine.sampleCounter, before.sampleCounter);
    EXPECT_EQ(engine.envelope, before.envelope);
    EXPECT_EQ(engine.reductionDb, before.reductionDb);
    EXPECT_EQ(engine.mixSmooth, before.mixSmooth);
    EXPECT_EQ(engine.cutLeft.ic1eq, before.cutLeft.ic1eq);
}

TEST(Meters, ReductionIsTheLargestOfTheBlock)
{
    // One burst in the middle of a block: the reading is the peak, not the end value.
    const size_t frames = 24000;
    std::vector<float> side = silence(frames);
    std::fill(side.begin() + 6000, side.begin() + 7000, 0.5f);
    DuckingEngine traced = makeEngine(kRate, {{kKeyFilter, 0.0f}, {kHold, 0.0f}, {kRelease, 10.0f}});
    DuckingEngine blocked = traced;
    StereoScene a(silence(frames), side), b(silence(frames), side);
    double largest = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        a.processBlock(traced, i, 1);
        largest = std::max(largest, traced.reductionDb);
    }
    b.processBlock(blocked, 0, static_cast<uint32_t>(frames));
    EXPECT_GT(largest, 5.0);
    EXPECT_LT(blocked.reductionDb, 0.5);
    EXPECT_EQ(blocked.meters.reduction, static_cast<float>(largest));
}

TEST(Meters, BypassedBlockReadsNoReduction)
{
    DuckingEngine engine = makeEngine(kRate, {{kKeyFilter, 0.0f}, {kThreshold, -60.0f}, {kBypass, 1.0f}});
    StereoScene scene(constant(0.25f, 48000), constant(0.5f, 48000));
    scene.processAll(engine, 512);
    EXPECT_GT(engine.reductionDb, 5.0);
    EXPECT_EQ(engine.meters.reduction, 0.0f);
    EXPECT_NEAR(engine.meters.out_peak, 20.0f * std::log10(0.25f), 1e-4f); // the dry level
}

TEST(Meters, OutputPeakMeasuresWhatIsHeard)
{
    // Detector listening: the output is the sidechain, the input meter still the main.
    DuckingEngine engine = makeEngine(kRate, {{kMonitor, 1.0f}, {kKeyFilter, 0.0f}, {kThreshold, 0.0f}});
    StereoScene scene(constant(0.25f, 48000), constant(0.5f, 48000));
    scene.processAll(engine, 512);
    EXPECT_NEAR(engine.meters.in_peak, 20.0f * std::log10(0.25f), 1e-4f);
    EXPECT_NEAR(engine.meters.out_peak, 20.0f * std::log10(0.5f), 1e-4f);
}

} // namespace
} // namespace tavelin::testing
