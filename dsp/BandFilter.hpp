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
    // The bell for A = 10^(gainDb/40) already computed.
    void setBellAmplitude(const BandShape& shape, double amplitude) noexcept
    {
        const double g = shape.g;
        k = 1.0 / (shape.q * amplitude);
        a1 = 1.0 / ((g + k) * g + 1.0);
        a2 = g * a1;
        a3 = g * a2;
        m1 = (amplitude * amplitude - 1.0) * k;
        bandPass = false;
    }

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
    // The same lane by lane, for a vector of doubles.
    template <typename Vector> static Vector flushTiny(Vector v) noexcept
    {
        using Mask = decltype(v < v);
        return reinterpret_cast<Vector>(reinterpret_cast<Mask>(v) & ~(magnitudes(v) < kFlushBelow));
    }
};

} // namespace tavelin
