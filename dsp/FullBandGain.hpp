// The full-band gain of a reduction, computed on every sample: the same
// single-precision value as dbToGain(-reductionDb), at a fraction of the cost
// of the C library's powf and without a call on the sample path.
#pragma once

#include <cstdint>
#include <cstring>

#include "Decibels.hpp"
#include "SingleRounding.hpp"

namespace tavelin {

namespace fullband_detail {

// 2^(-i/64) at index (256 - i) mod 256, i = 0 ... 255: every whole step of
// 1/64 octave down to 4 octaves (24 dB) below unity, each within an ulp,
// indexed by the low byte of the (negative) step count itself.
struct StepTable {
    double values[256];
    StepTable() noexcept
    {
        for (int i = 0; i < 256; ++i)
            values[(256 - i) & 255] = std::exp2(-i / 64.0);
    }
};

inline const StepTable kSteps;

inline uint64_t bitsOf(double v) noexcept
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

} // namespace fullband_detail

// 10^(-reductionDb/20) in single precision for a reduction of 0 to 18 dB (the
// range of depth): bit for bit what dbToGain(-reductionDb) gives, without its
// library call. True and `gain` set, or false where only the library can
// tell.
//
// The value is formed in double to within 2^-34 and rounded once. The
// library's powf is accurate to about 2^-33 before its own rounding, so where
// the double lies near the middle between two floats the two may round apart:
// within 2^-31 of it (about one reduction in 64) the answer is false.
// full_band_gain_check confirms the match for every reduction in the range.
inline bool fullBandGainInline(float reductionDb, float& gain) noexcept
{
    using namespace fullband_detail;
    constexpr double kLog2Of10 = 3.32192809488736234787;
    constexpr double kRoundToInteger = 0x1.8p52; // adding it rounds to a whole number
    constexpr double kLn2 = 0.69314718055994530942;
    // Taylor coefficients of 2^r = e^(r ln 2); for |r| <= 1/128 the remainder
    // stays below 2^-34. The polynomial runs on 64 r, exactly: each
    // coefficient carries its power of 1/64, so every rounding is the same.
    constexpr double c1 = kLn2 / 64, c2 = c1 * kLn2 / 2 / 64, c3 = c2 * kLn2 / 3 / 64;

    // The library's own exponent: -reductionDb / 20 in single precision.
    const float exponent10 = reductionDb / -20.0f; // the same quotient as -reductionDb / 20
    const double t64 = static_cast<double>(exponent10) * (64 * kLog2Of10); // 64 log2 of the gain, -192 ... 0
    const double shifted = t64 + kRoundToInteger;
    const uint64_t whole = bitsOf(shifted);                  // low bits: n = round(64 t) <= 0
    const double r64 = t64 - (shifted - kRoundToInteger); // exact, |r64| <= 1/2
    const double poly = 1.0 + r64 * (c1 + r64 * (c2 + r64 * c3));
    const double exact = kSteps.values[whole & 255] * poly; // 2^(n/64) 2^r

    constexpr uint32_t kDoubt = 1u << 22; // 2^-31 of a value in [0.5, 1)
    return roundedIfClear(exact, kDoubt, gain);
}

// dbToGain(-reductionDb) for a reduction of 0 to 18 dB; the library is called
// only where the inline form is in doubt.
inline float fullBandGain(float reductionDb) noexcept
{
    float gain;
    return fullBandGainInline(reductionDb, gain) ? gain : dbToGain(-reductionDb);
}

} // namespace tavelin
