// Silence on an engine at rest is written without running the signal path;
// it must give every bit the full computation gives (the harness holds each
// block to the plain engine), whatever the settings, block length and grid
// position, and must not be taken where the computation would differ.
#include <gtest/gtest.h>

#include "EngineHarness.hpp"

namespace tavelin::testing {
namespace {

constexpr double kRate = 8000.0; // the envelope underflows to 0 after about 10.6 s at any rate
constexpr size_t kUntilAtRest = 12 * 8000;

bool atRest(const DuckingEngine& e)
{
    return e.envelope == 0.0 && e.reductionDb == 0.0 && e.heldDb == 0.0 && e.cutLeft.ic1eq == 0.0 &&
           e.cutRight.ic2eq == 0.0 && e.keyLeft.ic1eq == 0.0 && e.keyRight.ic2eq == 0.0;
}

// A burst of sound, then silence until the engine is at rest, then more
// silence in blocks that straddle grid frames.
TEST(Silence, AtRestMatchesTheFullComputation)
{
    const SettingOverrides variants[] = {
        {},
        {{kMode, 1.0f}, {kDepth, 18.0f}},
        {{kMonitor, 1.0f}, {kSource, 1.0f}},
        {{kMonitor, 2.0f}, {kMix, 37.0f}, {kOutput, -12.0f}},
        {{kBypass, 1.0f}, {kMonitor, 2.0f}},
        {{kLink, 0.0f}, {kKeyFilter, 0.0f}, {kHold, 250.0f}},
    };
    for (const SettingOverrides& overrides : variants) {
        DuckingEngine engine = makeEngine(kRate, overrides);
        std::vector<float> main = noise(0.5, kUntilAtRest + 4000, 3), side = kicks(0.9, 0.1, kRate, 4000);
        std::fill(main.begin() + 2000, main.end(), 0.0f);
        side.resize(main.size(), 0.0f);
        StereoScene scene(main, side);
        for (size_t first = 0; first < kUntilAtRest; first += 500)
            scene.processBlock(engine, first, 500);
        ASSERT_TRUE(atRest(engine));
        for (const uint32_t frames : {1u, 15u, 16u, 33u, 500u, 1935u})
            scene.processBlock(engine, kUntilAtRest, frames);
        EXPECT_EQ(engine.holdSamples, static_cast<double>(engine.settings[kHold]) * 0.001 * kRate);
        EXPECT_EQ(scene.outLeft[kUntilAtRest], 0.0f);
        EXPECT_EQ(engine.meters.out_peak, engine.meters.in_peak);
    }
}

// Right after a reset the first frame sets the coefficients, also at a new
// rate; with mix 0 every glide starts on its target, so the engine is at rest.
TEST(Silence, FirstBlockAfterAResetSetsTheCoefficients)
{
    DuckingEngine engine = makeEngine(48000.0, {{kMix, 0.0f}});
    StereoScene scene(silence(100), silence(100));
    scene.processAll(engine, 100);
    engine.reset(44100.0);
    scene.processAll(engine, 100);
    BandFilter expected;
    expected.setBandPass(80.0, 2.5, 44100.0);
    EXPECT_EQ(engine.keyLeft.a1, expected.a1);
}

// Inputs that are zero but not +0, or tiny, and absent buffers: the harness
// checks that each block still gives what the full computation gives.
TEST(Silence, NearSilentInputsGiveTheFullComputation)
{
    for (const float value : {-0.0f, 1e-40f, -1e-40f, 1e-30f}) {
        DuckingEngine engine = makeEngine(kRate, {{kMix, 0.0f}});
        StereoScene scene(constant(value, 64), constant(value, 64));
        scene.processAll(engine, 64);
        scene.processAll(engine, 20);
    }
    DuckingEngine engine = makeEngine(kRate, {{kMix, 0.0f}});
    std::vector<float> left(64, 1.0f), right(64, 1.0f);
    float* outputs[2] = {left.data(), right.data()};
    const float* noSidechain[4] = {nullptr, nullptr, nullptr, nullptr};
    processChecked(engine, nullptr, outputs, 64);
    processChecked(engine, noSidechain, outputs, 64);
    EXPECT_EQ(left, std::vector<float>(64, 0.0f));
}

} // namespace
} // namespace tavelin::testing
