// Detector: source, gain, band, stereo link, envelope and its level in dB.
#include <gtest/gtest.h>

#include <cmath>

#include "Decibels.hpp"
#include "EngineHarness.hpp"

namespace tavelin::testing {
namespace {

constexpr double kRate = 48000.0;

TEST(Detector, ImpulseEnvelopeFallsToOneOverEAfter15ms)
{
    DuckingEngine engine = makeEngine(kRate, {{kKeyFilter, 0.0f}});
    std::vector<float> side = silence(721);
    side[0] = 1.0f;
    StereoScene scene(silence(721), side);
    scene.processBlock(engine, 0, 1);
    EXPECT_EQ(engine.envelope, 1.0);
    scene.processBlock(engine, 1, 720); // 15 ms at 48 kHz
    EXPECT_NEAR(engine.envelope, std::exp(-1.0), 1e-9);
}

TEST(Detector, DetectorGainLiftsAQuietSidechain)
{
    // +24 dB on a -70 dB sidechain reads -46 dB.
    DuckingEngine engine = makeEngine(kRate, {{kKeyFilter, 0.0f}, {kKeyGain, 24.0f}});
    StereoScene scene(silence(480), constant(std::pow(10.0f, -70.0f / 20.0f), 480));
    scene.processAll(engine, 480);
    EXPECT_NEAR(toDb(engine.envelope), -46.0, 1e-3);
    EXPECT_NEAR(engine.meters.key_peak, -46.0f, 1e-3f);
}

TEST(Detector, RightOnlySidechainReducesBothChannels)
{
    DuckingEngine engine = makeEngine(kRate, {{kMode, 1.0f}});
    StereoScene scene(sine(200.0, 0.5, kRate, 9600), silence(9600));
    scene.sideRight = kicks(0.9, 1.0, kRate, 9600);
    scene.processAll(engine, 256);
    EXPECT_GT(engine.reductionDb, 5.0);
    for (size_t i = 0; i < scene.frames(); ++i)
        ASSERT_EQ(scene.outLeft[i], scene.outRight[i]) << "frame " << i;
    EXPECT_LT(amplitudeAt(scene.outLeft, 200.0, kRate, 4800, 4800), 0.5 * 0.6);
}

TEST(Detector, TrackSourceDucksItselfAndIgnoresTheSidechain)
{
    const std::vector<float> main = kicks(0.9, 0.1, kRate, 9600);
    StereoScene quiet(main, silence(9600));
    StereoScene noisy(main, noise(60.0, 9600, 7));
    DuckingEngine a = makeEngine(kRate, {{kSource, 1.0f}});
    DuckingEngine b = makeEngine(kRate, {{kSource, 1.0f}});
    quiet.processAll(a, 512);
    noisy.processAll(b, 512);
    EXPECT_GT(a.meters.reduction, 1.0f);
    EXPECT_EQ(quiet.outLeft, noisy.outLeft);
    EXPECT_EQ(quiet.outRight, noisy.outRight);
    EXPECT_EQ(a.meters.key_peak, b.meters.key_peak);
}

// With the detector band off, the band settings change neither the reduction
// nor the detector listening signal.
TEST(Detector, BandSettingsActOnlyWithTheDetectorFilterOn)
{
    const std::vector<float> main = bassAndPad(0.25, kRate, 12000);
    const std::vector<float> side = kicks(0.9, 0.125, kRate, 12000);
    struct Variant {
        float link, keyFrequency, keyWidth;
    };
    const Variant variants[] = {
        {1.0f, 80.0f, 2.5f}, {0.0f, 80.0f, 2.5f}, {0.0f, 5000.0f, 0.3f}, {1.0f, 30.0f, 4.0f}};
    for (float monitor : {0.0f, 1.0f}) {
        std::vector<float> reference;
        for (const Variant& v : variants) {
            DuckingEngine engine = makeEngine(kRate, {{kKeyFilter, 0.0f},
                                                      {kMonitor, monitor},
                                                      {kLink, v.link},
                                                      {kKeyFrequency, v.keyFrequency},
                                                      {kKeyWidth, v.keyWidth}});
            StereoScene scene(main, side);
            scene.processAll(engine, 512);
            if (reference.empty())
                reference = scene.outLeft;
            EXPECT_EQ(scene.outLeft, reference) << "monitor " << monitor << ", link " << v.link << ", "
                                                << v.keyFrequency << " Hz, " << v.keyWidth << " oct";
        }
    }
}

TEST(Detector, LinkedBandFollowsTheZoneNotTheDetectorFrequency)
{
    const std::vector<float> side = sine(3000.0, 0.5, kRate, 9600);
    std::vector<float> reference;
    for (float keyFrequency : {80.0f, 3000.0f}) {
        DuckingEngine engine = makeEngine(kRate, {{kLink, 1.0f}, {kKeyFrequency, keyFrequency}});
        StereoScene scene(bassAndPad(0.25, kRate, 9600), side);
        scene.processAll(engine, 512);
        if (reference.empty())
            reference = scene.outLeft;
        EXPECT_EQ(scene.outLeft, reference);
    }
    // Unlinked, a detector band on the sidechain's 3 kHz lets it through.
    DuckingEngine linked = makeEngine(kRate, {{kThreshold, -20.0f}});
    DuckingEngine unlinked =
        makeEngine(kRate, {{kThreshold, -20.0f}, {kLink, 0.0f}, {kKeyFrequency, 3000.0f}});
    StereoScene a(silence(9600), side), b(silence(9600), side);
    a.processAll(linked, 512);
    b.processAll(unlinked, 512);
    EXPECT_EQ(linked.reductionDb, 0.0);
    EXPECT_GT(unlinked.reductionDb, 5.0);
}

TEST(Detector, SilenceReadsTheFloorAndReducesNothing)
{
    DuckingEngine engine = makeEngine(kRate, {{kThreshold, -60.0f}});
    const float* inputs[4] = {nullptr, nullptr, nullptr, nullptr};
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    processChecked(engine, inputs, outputs, 512);
    processChecked(engine, nullptr, outputs, 512);
    EXPECT_EQ(engine.reductionDb, 0.0);
    EXPECT_NEAR(engine.meters.key_peak, -90.0f, 1e-4f);
    EXPECT_GT(engine.meters.key_peak, -90.0f); // -89.99999: the floor as rounded
}

// The level's log10 against the closed form: exact where the result is a
// float, within half an ulp and a thousandth elsewhere (decibel_check goes
// through every float from the floor up), NaN and infinity pass.
TEST(Detector, LevelLog10IsTheLogarithm)
{
    for (int power = 0; power <= 10; ++power)
        EXPECT_EQ(tavelin::log10Single(std::pow(10.0f, static_cast<float>(power))),
                  static_cast<float>(power));
    for (const float x : {tavelin::kLevelFloor, 0.001f, 0.5f, std::nextafter(1.0f, 0.0f),
                          std::nextafter(1.0f, 2.0f), 3.0f, 64.0f, 1e30f}) {
        const double exact = std::log10(static_cast<double>(x));
        const double ulp = std::ldexp(1.0, std::ilogb(exact) - 23);
        EXPECT_LE(std::fabs(tavelin::log10Single(x) - exact), 0.501 * ulp) << x;
    }
    EXPECT_TRUE(std::isnan(tavelin::log10Single(NAN)));
    EXPECT_EQ(tavelin::log10Single(INFINITY), INFINITY);
}

} // namespace
} // namespace tavelin::testing
