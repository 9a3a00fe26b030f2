// The engine's single-precision decibel conversions. The two that run on
// every frame (the detector level and the full-band gain) are the engine's
// own: plain arithmetic in double that the compiler vectorises over a
// sub-block, each within half an ulp and a thousandth of the exact value
// (decibel_check proves it for every float the engine can feed them).
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "EngineMaths.hpp"

namespace tavelin {

// -90 dB: the floor of every level reading.
constexpr float kLevelFloor = 3.16228e-5f;

// log10 of a positive normal float (NaN and infinity pass through).
// x = 2^e m with m in [sqrt(1/2), sqrt(2)), and ln m = 2 atanh s with
// s = (m - 1) / (m + 1), |s| < 0.1716, by its series up to s^11: the series
// leaves out less than 2^-34 of ln m, so the double lies within 2^-33 of the
// exact value relative, and rounding it to float is correct but where the
// exact value lies within 2^-9 ulp of a midpoint (then it is the neighbour).
inline float log10Single(float x) noexcept
{
    constexpr uint32_t kBelowSqrtHalf = 0x3f3504f3; // the largest float below sqrt(1/2)
    constexpr double kLog10Of2 = 0.30102999566398119521;
    constexpr double kLog10OfE = 0.43429448190325182765;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int32_t e = static_cast<int32_t>(bits - kBelowSqrtHalf) >> 23;
    const uint32_t mantissaBits = bits - (static_cast<uint32_t>(e) << 23);
    float m;
    std::memcpy(&m, &mantissaBits, sizeof m);

    const double s = (static_cast<double>(m) - 1.0) / (static_cast<double>(m) + 1.0);
    // 1 + z/3 + z^2/5 + ... + z^5/11 by Estrin's scheme, half the latency of Horner's.
    const double z = s * s, z2 = z * z;
    const double series =
        (1.0 + z * (1.0 / 3)) + z2 * ((1.0 / 5 + z * (1.0 / 7)) + z2 * (1.0 / 9 + z * (1.0 / 11)));
    const double lnM = 2.0 * s * series;
    const float result = static_cast<float>(static_cast<double>(e) * kLog10Of2 + lnM * kLog10OfE);
    return x <= FLT_MAX ? result : x;
}

// A linear amplitude rounded to single precision and raised to the -90 dB
// floor: what the level in dB is taken of.
inline float flooredLevel(double amplitude) noexcept
{
    return std::max(static_cast<float>(amplitude), kLevelFloor);
}

// Level in dB of a floored level, in single precision. Never -infinity.
inline float levelToDb(float floored) noexcept
{
    return 20.0f * log10Single(floored);
}

inline float amplitudeToDb(double amplitude) noexcept
{
    return levelToDb(flooredLevel(amplitude));
}

// The full-band gain 10^(-reductionDb / 20) of a reduction of 0 to 18 dB (in
// single precision, as the cut takes it): e^v with v = -reductionDb ln(10) / 640,
// |v| < 0.065, by its Taylor series up to v^6 (leaving out less than 2^-40),
// then squared five times. The double lies within 2^-34 of the exact value
// relative, so the float is correct but within 2^-10 ulp of a midpoint.
inline float fullBandGain(float reductionDb) noexcept
{
    constexpr double kExponentPerDb = -2.30258509299404568402 / 640.0; // -ln(10) / 640
    const double v = static_cast<double>(reductionDb) * kExponentPerDb;
    double g =
        1.0 + v * (1.0 + v * (1.0 / 2 + v * (1.0 / 6 + v * (1.0 / 24 + v * (1.0 / 120 + v * (1.0 / 720))))));
    for (int i = 0; i < 5; ++i)
        g *= g;
    return static_cast<float>(g);
}

// 10^(dB / 20) in single precision, for the block's detector and output gains.
inline float dbToGain(float db) noexcept
{
    return static_cast<float>(maths::exp10(static_cast<double>(db) / 20.0));
}

} // namespace tavelin
