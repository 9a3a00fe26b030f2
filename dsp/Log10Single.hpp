// log10 of a single-precision value, rounded to single precision, inline: the
// same float as the reference log10SingleLibrary, which rounds the C library's
// double log2 scaled by log10(2), without its call on the detector's path.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "SingleRounding.hpp"

namespace tavelin {

// The reference: through the double log2 it is correctly rounded but for the
// rarest ties.
inline float log10SingleLibrary(float value) noexcept
{
    constexpr double kLog10Of2 = 0.30102999566398119521;
    return static_cast<float>(std::log2(static_cast<double>(value)) * kLog10Of2);
}

namespace log10_detail {

// The fraction z of a value (x = 2^k z) lies in [kSplitLow, 2 kSplitLow), about
// 0.70 ... 1.40, so that values near 1 keep k = 0 and their small logarithm
// comes from the polynomial alone (no cancellation).
constexpr uint32_t kSplitLow = 0x3f330000;
constexpr int kIndexBits = 7;
constexpr int kIndexShift = 23 - kIndexBits;

// For each of the 128 slices of z: c = 1/z's slice centre rounded to single
// precision (so z c is exact in double), and log2(1/c). The two slices on
// either side of 1 use c = 1: there r = z - 1 is exact and so is log2 1 = 0.
struct SliceTable {
    double inverse[1 << kIndexBits];
    double log2Centre[1 << kIndexBits];
    SliceTable() noexcept
    {
        for (uint32_t i = 0; i < (1u << kIndexBits); ++i) {
            const uint32_t lowBits = kSplitLow + (i << kIndexShift);
            const uint32_t highBits = lowBits + (1u << kIndexShift);
            float low, high;
            std::memcpy(&low, &lowBits, sizeof low);
            std::memcpy(&high, &highBits, sizeof high);
            const bool besideOne = (low < 1.0f && high >= 1.0f) || low == 1.0f;
            const double centre = 0.5 * (static_cast<double>(low) + static_cast<double>(high));
            inverse[i] = besideOne ? 1.0 : static_cast<double>(static_cast<float>(1.0 / centre));
            log2Centre[i] = besideOne ? 0.0 : -std::log2(inverse[i]);
        }
    }
};

inline const SliceTable kSlices;

} // namespace log10_detail

// log10SingleLibrary(value), bit for bit, without a call: true and `result`
// set, or false where only the library can tell (about one value in a
// thousand, and zero, subnormals, negatives, infinities and NaN). Checked for
// every positive normal value by log10_single_check.
//
// log2 x = k + log2 c + log2(1 + r), r = z/c - 1 with |r| <= 2^-7, is formed in
// double to a relative error below 2^-37 and scaled once. Where the result lies
// within 2^-34 of a midpoint between two floats the library's rounding could
// differ.
inline bool log10SingleInline(float value, float& result) noexcept
{
    using namespace log10_detail;
    constexpr double kLog10Of2 = 0.30102999566398119521;
    constexpr double kInvLn2 = 1.44269504088896340736;
    // log2(1 + r) = (r - r^2/2 + r^3/3 - r^4/4 + r^5/5) / ln 2; the rest stays
    // below |r|^6 / 6 < 2^-44.
    constexpr double a1 = kInvLn2, a2 = -kInvLn2 / 2, a3 = kInvLn2 / 3, a4 = -kInvLn2 / 4, a5 = kInvLn2 / 5;

    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr uint32_t kMinNormal = 0x00800000, kInfinity = 0x7f800000;
    if (bits - kMinNormal >= kInfinity - kMinNormal)
        return false;

    const uint32_t offset = bits - kSplitLow;
    const int32_t exponent = static_cast<int32_t>(offset) >> 23; // arithmetic: k may be negative
    const uint32_t index = (offset >> kIndexShift) & ((1u << kIndexBits) - 1);
    const uint32_t fractionBits = bits - (offset & 0xff800000u);
    float fraction;
    std::memcpy(&fraction, &fractionBits, sizeof fraction);

    const double r = static_cast<double>(fraction) * kSlices.inverse[index] - 1.0; // exact
    // Estrin's scheme: half the dependent steps of Horner's, for the gain
    // computer's latency; the rounding stays far inside the margin below.
    const double r2 = r * r;
    const double poly = r * ((a1 + a2 * r) + r2 * ((a3 + a4 * r) + r2 * a5));
    const double log2Value = (static_cast<double>(exponent) + kSlices.log2Centre[index]) + poly;
    const double log10Value = log2Value * kLog10Of2;

    constexpr uint32_t kDoubt = 1u << 19; // 2^-34 of the result's binade
    return roundedIfClear(log10Value, kDoubt, result);
}

// log10SingleLibrary(value), bit for bit, for every float; the library is
// called only where the inline form is in doubt.
inline float log10Single(float value) noexcept
{
    float result;
    return log10SingleInline(value, result) ? result : log10SingleLibrary(value);
}

} // namespace tavelin
