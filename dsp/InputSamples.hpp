// Reading the host's input buffers: absent buffers are silence, and every
// sample is made safe before the engine sees it.
#pragma once

#include <cstdint>

#include "StereoSample.hpp"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace tavelin {

enum InputChannel : uint32_t { kMainLeft = 0, kMainRight, kSideLeft, kSideRight, kInputChannelCount };

// Largest magnitude an input sample keeps (about +36 dBFS).
constexpr float kInputLimit = 64.0f;

// Four single-precision samples: main left, main right, sidechain left, right.
using InputQuad = float __attribute__((vector_size(16)));

inline InputQuad quadAbs(InputQuad v) noexcept
{
    return magnitudes(v);
}

// a > b ? a : b, lane by lane (b where either is NaN).
inline InputQuad quadMax(InputQuad a, InputQuad b) noexcept
{
#if defined(__SSE__)
    return _mm_max_ps(a, b);
#else
    return a > b ? a : b;
#endif
}

// NaN and infinities read as 0; anything else is limited to +-kInputLimit.
// Lane by lane, for any vector of floats.
template <typename Floats> inline Floats sanitisedSamples(Floats v) noexcept
{
    using Mask = decltype(v < v);
    const Mask finite = (v - v) == 0.0f; // false for NaN and infinities
    v = v > -kInputLimit ? v : -kInputLimit;
    v = v < kInputLimit ? v : kInputLimit;
    return reinterpret_cast<Floats>(reinterpret_cast<Mask>(v) & finite);
}

// The four inputs of one frame, sanitised, as the main pair and the sidechain
// pair, and as they were read.
struct InputFrame {
    StereoSample main;
    StereoSample side;
    InputQuad quad;
};

// Reads the four input channels in runs of up to kInputRun frames. NaN and
// infinities read as 0; anything else is limited to +-64. An absent array or
// buffer reads a run of zeros, so every frame takes the same path. When the
// track is its own detector the sidechain pair reads the main pair again, so
// the detector input is always the sidechain pair, with no choice per frame.
class InputReader {
public:
    static constexpr uint32_t kInputRun = 16;

    InputReader(const float* const* inputs, bool keyFromTrack) noexcept
    {
        for (uint32_t c = 0; c < kInputChannelCount; ++c) {
            const uint32_t source = keyFromTrack && c >= kSideLeft ? c - kSideLeft : c;
            fBuffers[c] = inputs != nullptr ? inputs[source] : nullptr;
        }
    }

    // The run that starts at frame `first` of the block, at most kInputRun long.
    struct Run {
        const float* channels[kInputChannelCount];

        // Frame `j` of the run.
        InputFrame frame(uint32_t j) const noexcept
        {
            const InputQuad v =
                sanitisedSamples(InputQuad{channels[0][j], channels[1][j], channels[2][j], channels[3][j]});
            return {StereoSample{v[0], v[1]}, StereoSample{v[2], v[3]}, v};
        }
    };

    Run run(uint32_t first) const noexcept
    {
        Run r;
        for (uint32_t c = 0; c < kInputChannelCount; ++c)
            r.channels[c] = fBuffers[c] != nullptr ? fBuffers[c] + first : kSilentRun;
        return r;
    }

private:
    static constexpr float kSilentRun[kInputRun] = {};
    const float* fBuffers[kInputChannelCount];
};

} // namespace tavelin
