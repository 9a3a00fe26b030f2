// Reading the host's input buffers: absent buffers are silence, and every
// sample is made safe before the engine sees it.
#pragma once

#include <cstdint>

#include "StereoSample.hpp"

namespace tavelin {

enum InputChannel : uint32_t { kMainLeft = 0, kMainRight, kSideLeft, kSideRight, kInputChannelCount };

// Largest magnitude an input sample keeps (about +36 dBFS).
constexpr float kInputLimit = 64.0f;

// Four single-precision samples: main left, main right, sidechain left, right.
using InputQuad = float __attribute__((vector_size(16)));

inline InputQuad quadAbs(InputQuad v) noexcept
{
    return v < 0.0f ? -v : v;
}

inline InputQuad quadMax(InputQuad a, InputQuad b) noexcept
{
    return a > b ? a : b;
}

// The four inputs of one frame, sanitised, as the main pair and the sidechain
// pair, and as they were read.
struct InputFrame {
    StereoSample main;
    StereoSample side;
    InputQuad quad;
};

// Reads the four input channels frame by frame. NaN and infinities read as 0;
// anything else is limited to +-64. An absent array or buffer (and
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

    // The next frame's inputs.
    InputFrame next() noexcept
    {
        using QuadMask = int32_t __attribute__((vector_size(16)));
        InputQuad v = {*fBuffers[0], *fBuffers[1], *fBuffers[2], *fBuffers[3]};
        for (uint32_t c = 0; c < kInputChannelCount; ++c)
            fBuffers[c] += fSteps[c];
        const QuadMask finite = (v - v) == 0.0f; // false for NaN and infinities
        v = v > -kInputLimit ? v : -kInputLimit;
        v = v < kInputLimit ? v : kInputLimit;
        v = finite ? v : InputQuad{};
        return {StereoSample{v[0], v[1]}, StereoSample{v[2], v[3]}, v};
    }

private:
    static constexpr float kSilence = 0.0f;
    const float* fBuffers[kInputChannelCount];
    uintptr_t fSteps[kInputChannelCount];
};

} // namespace tavelin
