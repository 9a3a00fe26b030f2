// The full-band gain of a reduction, computed on every sample: the same
// single-precision value as dbToGain(-reductionDb), at a fraction of the cost
// of the C library's powf and without a call on the sample path.
#pragma once

#include <cstdint>
#include <cstring>

#include "Decibels.hpp"

namespace tavelin {

namespace fullband_detail {

// 2^(j/64), j = 0 ... 63, each correctly rounded to double.
struct ExponentTable {
    double values[64];
    ExponentTable() noexcept
    {
        for (int j = 0; j < 64; ++j)
            values[j] = std::exp2(j / 64.0);
    }
};

inline const ExponentTable kExponents;

inline uint64_t bitsOf(double v) noexcept
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

inline double fromBits(uint64_t bits) noexcept
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace fullband_detail

// 10^(-reductionDb/20) in single precision for a reduction of 0 to 18 dB (the
// range of depth): bit for bit what dbToGain(-reductionDb) gives. The value is
// formed in double to within about 2^-50 and rounded once. The library's powf
// is only accurate to about 2^-33 before its own rounding, so where the double
// lies that near the middle between two floats the two may round apart: within
// 2^-31 of it (about one reduction in 64) the library computes the value
// instead. full_band_gain_check confirms the match for every reduction in the
// range; on this machine a margin of 2^-33 already suffices.
inline float fullBandGain(float reductionDb) noexcept
{
    using namespace fullband_detail;
    constexpr double kLog2Of10 = 3.32192809488736234787;
    constexpr double kRoundToInteger = 0x1.8p52; // adding it rounds to a whole number
    constexpr double kLn2 = 0.69314718055994530942;
    // Taylor coefficients of 2^r = e^(r ln 2); |r| <= 1/128 keeps the
    // remainder below 4e-17.
    constexpr double c1 = kLn2, c2 = c1 * kLn2 / 2, c3 = c2 * kLn2 / 3, c4 = c3 * kLn2 / 4, c5 = c4 * kLn2 / 5;

    const float exponent10 = -reductionDb / 20.0f; // rounded exactly as dbToGain rounds it
    const double t = static_cast<double>(exponent10) * kLog2Of10;
    const double shifted = t * 64.0 + kRoundToInteger;
    const uint64_t whole = bitsOf(shifted); // low bits: round(64 t), two's complement
    const double r = t - (shifted - kRoundToInteger) / 64.0; // exact, |r| <= 1/128
    const double poly = 1.0 + r * (c1 + r * (c2 + r * (c3 + r * (c4 + r * c5))));
    const double fraction = kExponents.values[whole & 63] * poly;
    // 2^t = 2^(n/64) 2^r with n = round(64 t); floor(n/64) whole octaves go
    // straight into the exponent field.
    const int64_t octaves = static_cast<int64_t>(whole << 32) >> 38;
    const double gain = fromBits(bitsOf(fraction) + (static_cast<uint64_t>(octaves) << 52));

    // The 29 bits that rounding to single precision drops: a half is 1 << 28,
    // and 1 << 22 of them stand for 2^-31 of a value in [0.5, 1).
    const uint32_t dropped = static_cast<uint32_t>(bitsOf(gain)) & ((1u << 29) - 1);
    constexpr uint32_t kHalf = 1u << 28, kDoubt = 1u << 22;
    if (dropped - (kHalf - kDoubt) < 2 * kDoubt)
        return dbToGain(-reductionDb);
    return static_cast<float>(gain);
}

} // namespace tavelin
