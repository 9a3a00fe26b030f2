// Cut: the bell on the zone, the full-band gain, and the crossfade between them.
#include <gtest/gtest.h>

#include <cmath>

#include "Decibels.hpp"
#include "EngineHarness.hpp"

namespace tavelin::testing {
namespace {

constexpr double kRate = 48000.0;
constexpr size_t kSettle = 24000; // half a second: reduction and smoothers settled

// The main signal under a steady 6 dB reduction (loud constant sidechain).
StereoScene underSteadyReduction(std::vector<float> main, float mode, DuckingEngine& engine)
{
    engine = makeEngine(kRate, {{kKeyFilter, 0.0f}, {kThreshold, -60.0f}, {kMode, mode}});
    const size_t frames = main.size();
    StereoScene scene(std::move(main), constant(0.5f, frames));
    scene.processAll(engine, 512);
    return scene;
}

TEST(Cut, BellCutsTheZoneBySixDbAndLeavesHighsAlone)
{
    struct Case {
        double frequency, expectedDb, tolerance;
    };
    const Case cases[] = {{80.0, -6.0, 0.02}, {5000.0, 0.0, 0.02}};
    for (const Case& c : cases) {
        const size_t window = wholeCycles(c.frequency, kRate, 40.0);
        DuckingEngine engine;
        const StereoScene scene =
            underSteadyReduction(sine(c.frequency, 0.25, kRate, kSettle + window), 0.0f, engine);
        ASSERT_NEAR(engine.reductionDb, 6.0, 1e-6);
        const double gainDb = toDb(amplitudeAt(scene.outLeft, c.frequency, kRate, kSettle, window) / 0.25);
        EXPECT_NEAR(gainDb, c.expectedDb, c.tolerance) << c.frequency << " Hz";
    }
}

TEST(Cut, FullBandMultipliesByTheReductionGain)
{
    DuckingEngine engine;
    const StereoScene scene = underSteadyReduction(noise(0.5, kSettle + 4800, 3), 1.0f, engine);
    const double gain = std::pow(10.0, -6.0 / 20.0);
    for (size_t i = kSettle; i < scene.frames(); ++i) {
        ASSERT_NEAR(scene.outLeft[i], scene.mainLeft[i] * gain, 1e-7) << "frame " << i;
        ASSERT_NEAR(scene.outRight[i], scene.mainRight[i] * gain, 1e-7) << "frame " << i;
    }
}

TEST(Cut, NoReductionPassesTheInputInBothModes)
{
    for (float mode : {0.0f, 1.0f}) {
        DuckingEngine engine = makeEngine(kRate, {{kMode, mode}});
        StereoScene scene(noise(0.5, 9600, 5), silence(9600));
        scene.processAll(engine, 512);
        for (size_t i = 4800; i < scene.frames(); ++i)
            ASSERT_EQ(scene.outLeft[i], scene.mainLeft[i]) << "mode " << mode << ", frame " << i;
    }
}

TEST(Cut, SwitchingModeUnderReductionCrossfadesWithoutAStep)
{
    constexpr double frequency = 200.0; // the bell and the full band differ here
    constexpr double amplitude = 0.5;
    DuckingEngine engine;
    StereoScene scene = underSteadyReduction(sine(frequency, amplitude, kRate, kSettle + 9600), 0.0f, engine);
    // Re-run the tail with the mode switched at kSettle.
    engine = makeEngine(kRate, {{kKeyFilter, 0.0f}, {kThreshold, -60.0f}, {kMode, 0.0f}});
    for (size_t first = 0; first < kSettle; first += 480)
        scene.processBlock(engine, first, 480);
    const float before = scene.outLeft[kSettle - 1];
    engine.settings[kMode] = 1.0f;
    scene.processBlock(engine, kSettle, 9600);

    const double ownStep = kTwoPi * frequency / kRate * amplitude;
    double largestStep = std::fabs(scene.outLeft[kSettle] - before);
    for (size_t i = kSettle + 1; i < scene.frames(); ++i)
        largestStep = std::max(largestStep, std::fabs(double(scene.outLeft[i]) - scene.outLeft[i - 1]));
    EXPECT_LE(largestStep, ownStep);

    // After 100 ms (ten time constants) the full-band result is heard.
    const double gain = std::pow(10.0, -6.0 / 20.0);
    for (size_t i = kSettle + 4800; i < scene.frames(); ++i)
        ASSERT_NEAR(scene.outLeft[i], scene.mainLeft[i] * gain, 1e-4) << "frame " << i;
}

TEST(Cut, ZoneGlidesToANewCentreAndLeftRightShareTheCut)
{
    DuckingEngine engine;
    StereoScene scene = underSteadyReduction(sine(1000.0, 0.25, kRate, kSettle), 0.0f, engine);
    engine.settings[kFrequency] = 1000.0f;
    scene.processBlock(engine, 0, 480); // 10 ms: one time constant
    EXPECT_NEAR(engine.zoneFrequencySmooth, 1000.0 - 920.0 * std::exp(-1.0), 1e-6);
    scene.processBlock(engine, 480, 4800);
    EXPECT_NEAR(engine.zoneFrequencySmooth, 1000.0 - 920.0 * std::exp(-11.0), 1e-6);
    EXPECT_EQ(engine.cutLeft.a1, engine.cutRight.a1);
    EXPECT_EQ(engine.cutLeft.m1, engine.cutRight.m1);
}

} // namespace
} // namespace tavelin::testing

// The full-band gain against the closed form 10^(-r/20): exactly 1 for no
// reduction, and within half an ulp and a thousandth elsewhere (decibel_check
// goes through every reduction of 0 to 18 dB).
TEST(Cut, FullBandGainIsTheDecibelGain)
{
    EXPECT_EQ(tavelin::fullBandGain(0.0f), 1.0f);
    for (const float reduction : {1e-8f, 0.001f, 0.5f, 6.0f, 6.0206f, 12.0f, 17.9999f, 18.0f}) {
        const double exact = std::pow(10.0, -static_cast<double>(reduction) / 20.0);
        const double ulp = std::ldexp(1.0, std::ilogb(exact) - 23);
        EXPECT_LE(std::fabs(tavelin::fullBandGain(reduction) - exact), 0.501 * ulp) << reduction << " dB";
    }
}
