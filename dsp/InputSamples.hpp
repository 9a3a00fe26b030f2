// Reading the host's input buffers: absent buffers are silence, and every
// sample is made safe before the engine sees it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tavelin {

enum InputChannel : uint32_t { kMainLeft = 0, kMainRight, kSideLeft, kSideRight };

// Largest magnitude an input sample keeps (about +36 dBFS).
constexpr float kInputLimit = 64.0f;

// NaN and infinities read as 0; anything else is limited to +-64.
inline double sanitiseSample(float sample) noexcept
{
    if (!std::isfinite(sample))
        return 0.0;
    return static_cast<double>(std::clamp(sample, -kInputLimit, kInputLimit));
}

// The buffer of one input channel, or null when the array or the buffer is absent.
inline const float* inputBuffer(const float* const* inputs, InputChannel channel) noexcept
{
    return inputs != nullptr ? inputs[channel] : nullptr;
}

inline double readSample(const float* buffer, uint32_t frame) noexcept
{
    return buffer != nullptr ? sanitiseSample(buffer[frame]) : 0.0;
}

} // namespace tavelin
