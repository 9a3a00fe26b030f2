// One zero-delay-feedback state-variable section (linear trapezoidal
// integration), the detector's band-pass and the cut's bell. Coefficients are
// set off the sample path; one sample step serves a single section
// (processSample) and a left/right pair sharing the coefficients (FilterPair).
#pragma once

#include <cmath>

#include "StereoSample.hpp"

namespace tavelin {

// Quality factor of a band `widthOctaves` wide (analogue formula, no warping
// correction), limited to 0.15 ... 5.
double octavesToQ(double widthOctaves) noexcept;

// What a section's coefficients need from the centre and the width: the
// pre-warped integrator gain for the limited centre, and the quality factor.
struct BandShape {
    double g;
    double q;
};

BandShape bandShape(double centreHz, double widthOctaves, double sampleRate) noexcept;

struct BandFilter {
    double a1 = 1.0; // 1 / (1 + g (g + k))
    double a2 = 0.0; // g a1
    double a3 = 0.0; // g a2
    double k = 1.0;  // damping: 1/Q (band-pass) or 1/(Q A) (bell)
    double m1 = 0.0; // weight of the band output in the bell; 0 for the band-pass
    double ic1eq = 0.0;
    double ic2eq = 0.0;
    bool bandPass = false; // output k*band instead of x + m1*band

    // Unity gain at the centre. Centre limited to 15 Hz ... 0.42 fs.
    void setBandPass(double centreHz, double widthOctaves, double sampleRate) noexcept;
    // Peaking bell: gainDb at the centre (negative for a cut), 0 dB far away.
    void setBell(double centreHz, double widthOctaves, double gainDb, double sampleRate) noexcept;
    void setBandPass(const BandShape& shape) noexcept;
    void setBell(const BandShape& shape, double gainDb) noexcept;

    // Takes the coefficients of `other`, keeps this section's own states.
    void copyCoefficientsFrom(const BandFilter& other) noexcept;
    // k, then a1, a2 and a3 from it and g.
    void setDamping(double g, double damping) noexcept;

    void clearState() noexcept
    {
        ic1eq = 0.0;
        ic2eq = 0.0;
    }

    double processSample(double x) noexcept
    {
        const Doubled<double> c{2.0 * a1, 2.0 * a2, 2.0 * a3};
        return output(x, 0.5 * tick(c, x, ic1eq, ic2eq));
    }

    // The coefficients a1, a2, a3 times two: the sample step then yields
    // 2 band and 2 low from the same roundings scaled by two (exact), so the
    // state update needs no doubling of its own on the recursion's path.
    template <typename T> struct Doubled {
        T a1, a2, a3;
    };

    // The sample step: updates the states and returns twice the band output.
    // T is double for one section, or a StereoSample for a pair of sections
    // that share their coefficients, their states side by side.
    template <typename T> static T tick(const Doubled<T>& c, T x, T& ic1, T& ic2) noexcept
    {
        const T d = x - ic2;
        const T band2 = c.a1 * ic1 + c.a2 * d;
        const T low2 = ic2 + ic2 + c.a2 * ic1 + c.a3 * d;
        ic1 = band2 - ic1;
        ic2 = low2 - ic2;
        flushTiny(ic1, ic2);
        return band2;
    }

    // The section's output for input x and band output `band`.
    double output(double x, double band) const noexcept
    {
        if (bandPass)
            return k * band;  // unity gain at the centre
        return x + m1 * band; // the bell's cut (or boost) around the centre
    }

    // States below this magnitude become exactly 0, so a decaying filter ends
    // instead of crawling through denormals.
    static constexpr double kFlushBelow = 1e-25;

private:
    // NaN compares false and stays.
    static void flushTiny(double& ic1, double& ic2) noexcept
    {
        ic1 = std::fabs(ic1) < kFlushBelow ? 0.0 : ic1;
        ic2 = std::fabs(ic2) < kFlushBelow ? 0.0 : ic2;
    }
    // Tiny states are rare while there is signal: a branch that is almost
    // never taken keeps the test off the recursion's path. A lane of the
    // smaller magnitudes is tiny, or NaN, wherever either state is tiny.
    static void flushTiny(StereoSample& ic1, StereoSample& ic2) noexcept
    {
        const StereoSample a = magnitude(ic1), b = magnitude(ic2);
        const StereoSample smaller = a < b ? a : b;
        if (__builtin_expect(!(smaller[0] >= kFlushBelow) || !(smaller[1] >= kFlushBelow), 0)) {
            ic1 = a < kFlushBelow ? StereoSample{} : ic1;
            ic2 = b < kFlushBelow ? StereoSample{} : ic2;
        }
    }
};

// The left and right sections of a pair in one vector, for the length of a
// stage: the left section's coefficients (the pair shares one set), doubled,
// and both sections' states.
struct FilterPair {
    BandFilter::Doubled<StereoSample> doubled;
    StereoSample k, m1; // halved: they weigh twice the band output
    StereoSample ic1, ic2;

    FilterPair(const BandFilter& left, const BandFilter& right) noexcept
        : FilterPair(left, StereoSample{left.ic1eq, right.ic1eq}, StereoSample{left.ic2eq, right.ic2eq})
    {
    }
    FilterPair(const BandFilter& coefficients, StereoSample states1, StereoSample states2) noexcept
        : doubled{splat(2.0 * coefficients.a1), splat(2.0 * coefficients.a2), splat(2.0 * coefficients.a3)},
          k(splat(0.5 * coefficients.k)), m1(splat(0.5 * coefficients.m1)), ic1(states1), ic2(states2)
    {
    }

    void takeCoefficients(const BandFilter& left) noexcept { *this = FilterPair(left, ic1, ic2); }

    // The outputs of both band-pass sections for the next input pair; updates their states.
    StereoSample bandPassStep(StereoSample x) noexcept { return k * BandFilter::tick(doubled, x, ic1, ic2); }

    // The outputs of both bell sections for the next input pair; updates their states.
    StereoSample bellStep(StereoSample x) noexcept { return x + m1 * BandFilter::tick(doubled, x, ic1, ic2); }

    void storeStates(BandFilter& left, BandFilter& right) const noexcept
    {
        left.ic1eq = ic1[0];
        right.ic1eq = ic1[1];
        left.ic2eq = ic2[0];
        right.ic2eq = ic2[1];
    }
};

} // namespace tavelin
