// The engine's single-precision decibel conversions (detector level, meters,
// detector gain, output gain, full-band gain).
#pragma once

#include <algorithm>
#include <cmath>

namespace tavelin {

// -90 dB: the floor of every level reading.
constexpr float kLevelFloor = 3.16228e-5f;

// log10 of a single-precision value, rounded to single precision. Through the
// double log2 it is correctly rounded but for the rarest ties, and costs a
// fraction of the C library's log10f.
inline float log10Single(float value) noexcept
{
    constexpr double kLog10Of2 = 0.30102999566398119521;
    return static_cast<float>(std::log2(static_cast<double>(value)) * kLog10Of2);
}

// Level in dB of a linear amplitude: rounded to single precision, raised to the
// -90 dB floor, then converted in single precision. Never -infinity.
inline float amplitudeToDb(double amplitude) noexcept
{
    const float floored = std::max(static_cast<float>(amplitude), kLevelFloor);
    return 20.0f * log10Single(floored);
}

// 10^(dB/20) in single precision.
inline float dbToGain(float db) noexcept
{
    return std::pow(10.0f, db / 20.0f);
}

} // namespace tavelin
