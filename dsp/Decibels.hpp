// The engine's single-precision decibel conversions (detector level, meters,
// detector gain, output gain, full-band gain).
#pragma once

#include <algorithm>
#include <cmath>

#include "Log10Single.hpp"

namespace tavelin {

// -90 dB: the floor of every level reading.
constexpr float kLevelFloor = 3.16228e-5f;

// Level in dB of a linear amplitude: rounded to single precision, raised to the
// -90 dB floor, then converted in single precision. Never -infinity.
inline float amplitudeToDb(double amplitude) noexcept
{
    const float floored = std::max(static_cast<float>(amplitude), kLevelFloor);
    return 20.0f * log10Single(floored);
}

// amplitudeToDb without a call: false where only the library can tell.
inline bool amplitudeToDbInline(double amplitude, float& db) noexcept
{
    const float floored = std::max(static_cast<float>(amplitude), kLevelFloor);
    float log10Value;
    if (!log10SingleInline(floored, log10Value))
        return false;
    db = 20.0f * log10Value;
    return true;
}

// 10^(dB/20) in single precision.
inline float dbToGain(float db) noexcept
{
    return std::pow(10.0f, db / 20.0f);
}

} // namespace tavelin
