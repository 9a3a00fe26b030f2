// Between a parameter's plain value and its knob's position (0 at the
// minimum, 1 at the maximum), and how a knob prints its value.
#pragma once

#include "ParameterTable.hpp"

#include <cstddef>
#include <cstdint>

namespace tavelin {

struct KnobScale {
    bool logarithmic;   // equal travel multiplies the value by equal steps
    const char* format; // printf format of the value text, no unit; null for switches
};

// By parameter index. Frequencies and the two times whose minimum is above 0
// turn logarithmically; hold starts at 0 and so stays linear.
// clang-format off
constexpr KnobScale kKnobScales[kInputParameterCount] = {
    {true, "%.0f"},    // frequency
    {false, "%.1f"},   // width
    {false, "%.0f"},   // threshold
    {false, "%.1f"},   // ratio
    {false, "%.0f"},   // depth
    {true, "%.1f"},    // attack
    {false, "%.0f"},   // hold
    {true, "%.0f"},    // release
    {true, "%.0f"},    // key_frequency
    {false, "%.1f"},   // key_width
    {false, nullptr},  // source
    {false, nullptr},  // key_filter
    {false, nullptr},  // mode
    {false, nullptr},  // monitor
    {false, "%.0f"},   // mix
    {false, "%.1f"},   // output
    {false, nullptr},  // bypass
    {false, "%.0f"},   // key_gain
    {false, nullptr},  // link
};
// clang-format on

// Both take an input parameter index. Neither clamps: callers limit positions
// and values where they change one.
float valueToPosition(int32_t index, float value) noexcept;
float positionToValue(int32_t index, float position) noexcept;

// Limits a value to the parameter's range (no rounding).
float clampToRange(int32_t index, float value) noexcept;

// The knob track spans 270 degrees, open at the bottom; radians clockwise on
// screen from the +x axis.
constexpr float kPi = 3.14159265358979f;
constexpr float kKnobStartAngle = 0.75f * kPi;
constexpr float kKnobEndAngle = 2.25f * kPi;
constexpr float kKnobSweep = 1.5f * kPi;

// End angle of the value arc for a position, unclamped.
constexpr float knobArcEnd(float position) noexcept
{
    return kKnobStartAngle + position * kKnobSweep;
}

// A value arc is drawn only above this position.
constexpr float kKnobMinArcPosition = 0.001f;

// Only the large zone knob gets the wide track and the big value text.
constexpr float knobStrokeWidth(float radius) noexcept
{
    return radius > 50.0f ? 7.0f : 4.0f;
}
constexpr float knobValueFontSize(float radius) noexcept
{
    return radius > 50.0f ? 33.0f : 16.0f;
}

// Prints a knob's value without unit into buf; the result is always terminated.
void formatKnobValue(int32_t index, float value, char* buf, size_t size) noexcept;

} // namespace tavelin
