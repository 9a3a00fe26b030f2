// Cut: the bell on the zone, the full-band gain, and the crossfade between them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "BellAmplitude.hpp"
#include "EngineHarness.hpp"
#include "FullBandGain.hpp"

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

// The sample path's full-band gain must be the library's single-precision
// 10^(-dB/20) bit for bit. Every 4099th float of 0 ... 18 dB here; the tool
// full_band_gain_check goes through all of them.
TEST(Cut, FullBandGainIsTheLibraryValueBitForBit)
{
    uint32_t differences = 0;
    const auto check = [&](float reduction) {
        if (tavelin::fullBandGain(reduction) != tavelin::dbToGain(-reduction))
            ++differences;
    };
    for (const float edge : {0.0f, 1e-8f, 0.001f, 6.0f, 12.0f, 18.0f, std::nextafter(18.0f, 0.0f)})
        check(edge);
    // Consecutive floats have consecutive bit patterns.
    const auto bitsOf = [](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    };
    for (uint32_t bits = bitsOf(1e-8f); bits <= bitsOf(18.0f); bits += 4099) {
        float reduction;
        std::memcpy(&reduction, &bits, sizeof reduction);
        check(reduction);
    }
    EXPECT_EQ(differences, 0u);
}

// The bell's amplitude must be the library's double 10^(dB/40) bit for bit; the
// inline form answers for most gains and leaves the rest, and anything outside
// -18 ... 0 dB, to the library. bell_amplitude_check tries many millions.
TEST(Cut, BellAmplitudeIsTheLibraryValueBitForBit)
{
    uint32_t answered = 0, swept = 0, differences = 0;
    const auto check = [&](double gainDb) {
        double fast;
        const bool answers = tavelin::bellAmplitudeInline(gainDb, fast);
        const double library = tavelin::bellAmplitudeLibrary(gainDb);
        const double combined = tavelin::bellAmplitude(gainDb);
        if (answers && std::memcmp(&fast, &library, sizeof library) != 0)
            ++differences;
        if (std::memcmp(&combined, &library, sizeof library) != 0)
            ++differences;
        return answers;
    };
    for (const double edge : {0.0, -0.0, -1e-8, -0.001, -6.0, -12.0, -18.0, std::nextafter(-18.0, 0.0)})
        check(edge);
    for (double gainDb = -18.0; gainDb < 0.0; gainDb += 0.000731) {
        answered += check(gainDb) ? 1 : 0;
        ++swept;
    }
    EXPECT_EQ(differences, 0u);
    EXPECT_GT(answered, swept * 8 / 10);
    for (const double outside : {-18.5, 0.5, -HUGE_VAL, std::nan("")}) {
        double unused;
        EXPECT_FALSE(tavelin::bellAmplitudeInline(outside, unused)) << outside;
    }
}
