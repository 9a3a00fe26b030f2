// The test both single-precision fast paths make before they round their
// double: is it far enough from a midpoint between two floats that the
// library's own small error could not round it the other way?
#pragma once

#include <cstdint>
#include <cstring>

namespace tavelin {

// True when `value` lies further than `doubt` from a midpoint between two
// floats, `doubt` in units of the 29 low bits that rounding to single
// precision drops (a half is 1 << 28; for a value in [0.5, 1) one unit is
// 2^-53).
inline bool clearOfSingleMidpoint(double value, uint32_t doubt) noexcept
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t dropped = static_cast<uint32_t>(bits) & ((1u << 29) - 1);
    constexpr uint32_t kHalf = 1u << 28;
    return dropped - (kHalf - doubt) >= 2 * doubt;
}

// `value` rounded to single precision into `result` where it is clear of a
// midpoint by `doubt`; false, and `result` untouched, where it is not.
inline bool roundedIfClear(double value, uint32_t doubt, float& result) noexcept
{
    if (!clearOfSingleMidpoint(value, doubt))
        return false;
    result = static_cast<float>(value);
    return true;
}

} // namespace tavelin
