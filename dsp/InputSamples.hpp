// Reading the host's input buffers: absent buffers are silence, and every
// sample is made safe before the engine sees it.
#pragma once

#include <cmath>
#include <cstdint>

#include "StereoSample.hpp"

namespace tavelin {

enum InputChannel : uint32_t { kMainLeft = 0, kMainRight, kSideLeft, kSideRight, kInputChannelCount };

// Largest magnitude an input sample keeps (about +36 dBFS).
constexpr float kInputLimit = 64.0f;

// NaN and infinities read as 0; anything else is limited to +-64.
inline double sanitiseSample(float sample) noexcept
{
    if (!std::isfinite(sample))
        return 0.0;
    return static_cast<double>(sample < -kInputLimit ? -kInputLimit
                                                     : (sample > kInputLimit ? kInputLimit : sample));
}

// The four inputs of one frame, sanitised, as the main pair and the sidechain pair.
struct InputFrame {
    StereoSample main;
    StereoSample side;
};

// Reads the four input channels frame by frame. An absent array or buffer (and
// the sidechain when it is not wanted) reads a single zero that never advances,
// so every frame takes the same path.
class InputReader {
public:
    InputReader(const float* const* inputs, bool readSidechain) noexcept
    {
        for (uint32_t c = 0; c < kInputChannelCount; ++c) {
            const bool wanted = c < kSideLeft || readSidechain;
            const float* buffer = inputs != nullptr && wanted ? inputs[c] : nullptr;
            fBuffers[c] = buffer != nullptr ? buffer : &kSilence;
            fSteps[c] = buffer != nullptr ? 1 : 0;
        }
    }

    InputFrame read(uint32_t frame) const noexcept
    {
        using Four = float __attribute__((vector_size(16)));
        using FourMask = int32_t __attribute__((vector_size(16)));
        Four v = {fBuffers[0][frame * fSteps[0]], fBuffers[1][frame * fSteps[1]],
                  fBuffers[2][frame * fSteps[2]], fBuffers[3][frame * fSteps[3]]};
        const FourMask finite = (v - v) == 0.0f; // false for NaN and infinities
        v = v > -kInputLimit ? v : -kInputLimit;
        v = v < kInputLimit ? v : kInputLimit;
        v = finite ? v : Four{};
        return {StereoSample{v[0], v[1]}, StereoSample{v[2], v[3]}};
    }

private:
    static constexpr float kSilence = 0.0f;
    const float* fBuffers[kInputChannelCount];
    uint32_t fSteps[kInputChannelCount];
};

} // namespace tavelin
