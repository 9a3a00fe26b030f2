// How much of a meter bar is filled, and in which colour.
#pragma once

#include "Palette.hpp"

namespace tavelin {

// Level meters span -72 dB (empty) to 0 dB (full); the reduction meter 0 to
// 18 dB of cut, the largest depth.
constexpr float kLevelMeterFloorDb = -72.0f;
constexpr float kReductionMeterFullDb = 18.0f;

constexpr float meterFillFraction(bool isReduction, float valueDb) noexcept
{
    const float f =
        isReduction ? valueDb / kReductionMeterFullDb : (valueDb - kLevelMeterFloorDb) / -kLevelMeterFloorDb;
    // Written so that NaN ends up empty.
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

// A silent meter still shows one unit, so the bar reads as alive.
constexpr float meterFillWidth(float width, float fraction) noexcept
{
    const float w = width * fraction;
    return w > 1.0f ? w : 1.0f;
}

constexpr Rgb meterFillColor(bool isReduction, float valueDb) noexcept
{
    return !isReduction && valueDb > 0.0f ? kColorMeterHot : kColorAccent;
}

} // namespace tavelin
