// The filter section against the closed forms of its band-pass and its bell.
#include <gtest/gtest.h>

#include <cmath>

#include "BandFilter.hpp"
#include "EngineHarness.hpp"

namespace tavelin::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Steady-state gain of `filter` for a sine at `frequency`, in dB.
double measuredGainDb(BandFilter filter, double frequency, double sampleRate)
{
    const size_t settle = static_cast<size_t>(sampleRate); // one second: far beyond any decay here
    const size_t window = wholeCycles(frequency, sampleRate, 200.0);
    const std::vector<float> input = sine(frequency, 0.5, sampleRate, settle + window);
    std::vector<float> output(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        output[i] = static_cast<float>(filter.processSample(input[i]));
    return toDb(amplitudeAt(output, frequency, sampleRate, settle, window) /
                amplitudeAt(input, frequency, sampleRate, settle, window));
}

// Magnitude of the bell's prototype at warped frequency ratio w, in dB.
double bellClosedFormDb(double w, double q, double gainDb)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double u = (1.0 - w * w) * (1.0 - w * w);
    return 10.0 * std::log10((u + std::pow(a * w / q, 2)) / (u + std::pow(w / (a * q), 2)));
}

TEST(BandFilter, ConstructedSectionPassesInputThrough)
{
    BandFilter filter;
    for (double x : {1.0, -0.25, 0.0, 64.0, 1e-3})
        EXPECT_EQ(filter.processSample(x), x);
}

TEST(OctavesToQ, FollowsTheOctaveFormulaAndItsLimits)
{
    struct Case {
        double width;
        double q;
    };
    const Case cases[] = {
        {1.0, std::sqrt(2.0)},                                             // the classic one-octave Q
        {2.0, 2.0 / 3.0},                                                  // sqrt(4) / 3
        {4.0, 4.0 / 15.0},                                                 // top of the width range
        {0.3, std::sqrt(std::pow(2.0, 0.3)) / (std::pow(2.0, 0.3) - 1.0)}, // about 4.8
        {0.1, 5.0},   // narrower than the range: upper limit
        {12.0, 0.15}, // wider: lower limit
    };
    for (const Case& c : cases)
        EXPECT_NEAR(octavesToQ(c.width), c.q, 1e-12) << "width " << c.width;
    EXPECT_NEAR(octavesToQ(0.3), 4.8, 0.05);
}

TEST(BandFilter, BandPassHasUnityGainAtItsCentre)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (double centre : {80.0, 1000.0, 8000.0})
            for (double width : {0.3, 2.5, 4.0}) {
                BandFilter filter;
                filter.setBandPass(centre, width, rate);
                EXPECT_NEAR(measuredGainDb(filter, centre, rate), 0.0, 0.01)
                    << centre << " Hz, " << width << " oct, " << rate << " Hz";
            }
}

TEST(BandFilter, BellMatchesItsClosedFormAtCentreMirrorPointsAndFarAway)
{
    struct Case {
        double rate, centre, width, gainDb;
    };
    const Case cases[] = {
        {48000.0, 80.0, 2.5, -6.0},    {48000.0, 1000.0, 0.3, -18.0}, {44100.0, 250.0, 1.0, -3.0},
        {96000.0, 3000.0, 4.0, -12.0}, {48000.0, 8000.0, 1.5, -9.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.centre << " Hz, " << c.width << " oct, " << c.gainDb << " dB, " << c.rate << " Hz");
        BandFilter bell;
        bell.setBell(c.centre, c.width, c.gainDb, c.rate);
        const double q = octavesToQ(c.width);

        // The centre is cut by exactly the gain.
        EXPECT_NEAR(measuredGainDb(bell, c.centre, c.rate), c.gainDb, 0.01);

        // w and 1/w, in warped frequency, are cut alike and as the prototype says.
        const double centreTan = std::tan(kPi * c.centre / c.rate);
        const double w = 1.4;
        const double above = c.rate / kPi * std::atan(w * centreTan);
        const double below = c.rate / kPi * std::atan(centreTan / w);
        const double aboveDb = measuredGainDb(bell, above, c.rate);
        EXPECT_NEAR(aboveDb, bellClosedFormDb(w, q, c.gainDb), 0.01);
        EXPECT_NEAR(measuredGainDb(bell, below, c.rate), aboveDb, 0.01);

        // Far from a narrow zone the bell is about 0 dB.
        if (c.width <= 1.0) {
            EXPECT_NEAR(measuredGainDb(bell, c.centre * 16.0, c.rate), 0.0, 0.1);
            EXPECT_NEAR(measuredGainDb(bell, c.centre / 16.0, c.rate), 0.0, 0.1);
        }
    }
}

TEST(BandFilter, CentreIsLimitedTo15HzAnd042OfTheRate)
{
    struct Case {
        double rate, asked, placed;
    };
    const Case cases[] = {
        {48000.0, 5.0, 15.0},     {48000.0, -100.0, 15.0},     {8000.0, 12000.0, 3360.0},
        {8000.0, 4000.0, 3360.0}, {44100.0, 12000.0, 12000.0}, // 0.42 * 44100 lies above the parameter range
    };
    for (const Case& c : cases) {
        BandFilter asked, placed;
        asked.setBell(c.asked, 1.0, -6.0, c.rate);
        placed.setBell(c.placed, 1.0, -6.0, c.rate);
        EXPECT_EQ(asked.a1, placed.a1) << c.asked << " Hz at " << c.rate;
        EXPECT_EQ(asked.k, placed.k);
        asked.setBandPass(c.asked, 1.0, c.rate);
        placed.setBandPass(c.placed, 1.0, c.rate);
        EXPECT_EQ(asked.a2, placed.a2) << c.asked << " Hz at " << c.rate;
    }
}

TEST(BandFilter, StatesBelow1e25AreFlushedToZero)
{
    BandFilter filter;
    filter.setBandPass(1000.0, 1.0, 48000.0);
    filter.processSample(1e-20);
    EXPECT_NE(filter.ic1eq, 0.0);
    double smallest = 1.0;
    for (int i = 0; i < 200000 && (filter.ic1eq != 0.0 || filter.ic2eq != 0.0); ++i) {
        filter.processSample(0.0);
        for (double state : {filter.ic1eq, filter.ic2eq})
            if (state != 0.0)
                smallest = std::min(smallest, std::fabs(state));
    }
    EXPECT_EQ(filter.ic1eq, 0.0);
    EXPECT_EQ(filter.ic2eq, 0.0);
    EXPECT_GE(smallest, 1e-25);
}

TEST(BandFilter, NaNStateIsNotFlushed)
{
    BandFilter filter;
    filter.setBandPass(1000.0, 1.0, 48000.0);
    filter.ic1eq = std::nan("");
    filter.processSample(0.0);
    EXPECT_TRUE(std::isnan(filter.ic1eq));
    filter.clearState();
    EXPECT_EQ(filter.processSample(0.0), 0.0);
}

} // namespace
} // namespace tavelin::testing
