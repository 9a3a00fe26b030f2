// One zero-delay-feedback state-variable section (linear trapezoidal
// integration), used as the detector's band-pass and as the cut's bell.
// Coefficients are set off the sample path; one tick serves a single section
// (processSample) or a left/right pair that shares the coefficients.
#pragma once

#include <cmath>

#include "StereoSample.hpp"

namespace tavelin {

// Quality factor of a band `widthOctaves` wide (analogue formula, no warping
// correction), limited to 0.15 ... 5.
double octavesToQ(double widthOctaves) noexcept;

// What a section's coefficients need from the centre and width: the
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
    void copyCoefficientsFrom(const BandFilter& other) noexcept
    {
        a1 = other.a1;
        a2 = other.a2;
        a3 = other.a3;
        k = other.k;
        m1 = other.m1;
        bandPass = other.bandPass;
    }

    void clearState() noexcept
    {
        ic1eq = 0.0;
        ic2eq = 0.0;
    }

    double processSample(double x) noexcept { return step(x, ic1eq, ic2eq, *this); }

    // The one sample step: updates the states and returns the band output. T
    // is double, or a vector of doubles for sections that share one set of
    // coefficients `c` (fields a1, a2, a3) and keep their states side by side.
    template <typename T, typename Coefficients>
    static T tick(T x, T& ic1, T& ic2, const Coefficients& c) noexcept
    {
        const T d = x - ic2;
        const T band = c.a1 * ic1 + c.a2 * d;
        const T low = ic2 + c.a2 * ic1 + c.a3 * d;
        ic1 = flushTiny(2.0 * band - ic1);
        ic2 = flushTiny(2.0 * low - ic2);
        return band;
    }

    // Unity gain at the centre.
    template <typename T> static T bandPassOutput(T band, T k) noexcept { return k * band; }
    // The input plus the weighted band: the bell's cut (or boost) around the centre.
    template <typename T> static T bellOutput(T x, T band, T m1) noexcept { return x + m1 * band; }

    template <typename T, typename Coefficients>
    static T step(T x, T& ic1, T& ic2, const Coefficients& c) noexcept
    {
        const T band = tick(x, ic1, ic2, c);
        return c.bandPass ? bandPassOutput(band, c.k) : bellOutput(x, band, c.m1);
    }

    static constexpr double kFlushBelow = 1e-25;

private:
    // Tiny states would decay through denormals; NaN compares false and stays.
    static double flushTiny(double v) noexcept { return std::fabs(v) < kFlushBelow ? 0.0 : v; }
    static StereoSample flushTiny(StereoSample v) noexcept
    {
        const StereoMask tiny = stereoAbs(v) < kFlushBelow;
        return reinterpret_cast<StereoSample>(reinterpret_cast<StereoMask>(v) & ~tiny);
    }
};

// Two sections (left and right) that share one coefficient set, with their
// states side by side in vectors, for the length of one block.
struct BandPair {
    StereoSample a1, a2, a3, k, m1;
    StereoSample ic1, ic2;

    BandPair(const BandFilter& left, const BandFilter& right) noexcept
        : ic1{left.ic1eq, right.ic1eq}, ic2{left.ic2eq, right.ic2eq}
    {
        takeCoefficients(left);
    }

    // After the shared coefficients changed (they live in the BandFilters).
    void takeCoefficients(const BandFilter& from) noexcept
    {
        a1 = StereoSample{from.a1, from.a1};
        a2 = StereoSample{from.a2, from.a2};
        a3 = StereoSample{from.a3, from.a3};
        k = StereoSample{from.k, from.k};
        m1 = StereoSample{from.m1, from.m1};
    }

    // For a pair known to be set up as a band-pass, or as a bell: no test of bandPass.
    StereoSample processBandPass(StereoSample x) noexcept
    {
        return BandFilter::bandPassOutput(BandFilter::tick(x, ic1, ic2, *this), k);
    }
    StereoSample processBell(StereoSample x) noexcept
    {
        return BandFilter::bellOutput(x, BandFilter::tick(x, ic1, ic2, *this), m1);
    }

    // Clears the states of the lanes not set in `keep`.
    void clearLanes(StereoMask keep) noexcept
    {
        ic1 = keep ? ic1 : StereoSample{};
        ic2 = keep ? ic2 : StereoSample{};
    }

    void storeStates(BandFilter& left, BandFilter& right) const noexcept
    {
        left.ic1eq = ic1[0];
        right.ic1eq = ic1[1];
        left.ic2eq = ic2[0];
        right.ic2eq = ic2[1];
    }
};

} // namespace tavelin
