#include "KnobMapping.hpp"

#include <cmath>
#include <cstdio>

namespace tavelin {

float valueToPosition(int32_t index, float value) noexcept
{
    const ParameterInfo& p = kParameterTable[index];
    if (kKnobScales[index].logarithmic)
        return std::log(value / p.min) / std::log(p.max / p.min);
    return (value - p.min) / (p.max - p.min);
}

float positionToValue(int32_t index, float position) noexcept
{
    const ParameterInfo& p = kParameterTable[index];
    if (kKnobScales[index].logarithmic)
        return p.min * std::pow(p.max / p.min, position);
    return p.min + (p.max - p.min) * position;
}

float clampToRange(int32_t index, float value) noexcept
{
    // NaN lands on the minimum.
    const ParameterInfo& p = kParameterTable[index];
    if (!(value > p.min))
        return p.min;
    return value < p.max ? value : p.max;
}

void formatKnobValue(int32_t index, float value, char* buf, size_t size) noexcept
{
    const char* format = kKnobScales[index].format;
    std::snprintf(buf, size, format != nullptr ? format : "%.0f", static_cast<double>(value));
}

} // namespace tavelin
