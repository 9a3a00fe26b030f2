// Reading the host's input buffers: absent buffers are silence, and every
// sample is made safe before the engine sees it.
#pragma once

#include <cmath>
#include <cstdint>

#include "SignalPathBuild.hpp"
#include "SubBlock.hpp"

namespace tavelin {

struct BlockMeters;

inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

enum InputChannel : uint32_t { kMainLeft = 0, kMainRight, kSideLeft, kSideRight, kInputChannelCount };

// Largest magnitude an input sample keeps (about +36 dBFS).
constexpr float kInputLimit = 64.0f;

// Four samples of one channel.
using FloatQuad = float __attribute__((vector_size(16)));
using IntQuad = int32_t __attribute__((vector_size(16)));

// Sign bits cleared.
inline FloatQuad magnitudes(FloatQuad v) noexcept
{
    return reinterpret_cast<FloatQuad>(reinterpret_cast<IntQuad>(v) & INT32_MAX);
}

// NaN and infinities read as +0; anything else is limited to +-kInputLimit.
// Written as the selects that are the processor's min and max.
inline FloatQuad sanitisedSamples(FloatQuad v) noexcept
{
    const IntQuad finite = magnitudes(v) < INFINITY; // false for NaN
    const FloatQuad zeroed = reinterpret_cast<FloatQuad>(reinterpret_cast<IntQuad>(v) & finite);
    const FloatQuad belowTop = zeroed < kInputLimit ? zeroed : kInputLimit;
    return belowTop > -kInputLimit ? belowTop : -kInputLimit;
}

// The four channels of one block, by InputChannel. An absent array or buffer
// reads as zeros. When the track is its own detector, the sidechain pair is the
// main pair again (and the sidechain buffers are never read).
class InputChannels {
public:
    InputChannels(const float* const* inputs, bool keyFromTrack) noexcept
    {
        for (uint32_t c = 0; c < kInputChannelCount; ++c) {
            const uint32_t source = keyFromTrack && c >= kSideLeft ? c - kSideLeft : c;
            fBuffers[c] = inputs != nullptr ? inputs[source] : nullptr;
        }
    }

    // The samples of `channel` from block frame `first` on, at least kGrid of them.
    const float* from(uint32_t channel, uint32_t first) const noexcept
    {
        return fBuffers[channel] != nullptr ? fBuffers[channel] + first : kSilence;
    }

    bool present(uint32_t channel) const noexcept { return fBuffers[channel] != nullptr; }

private:
    static constexpr float kSilence[kGrid] = {};
    const float* fBuffers[kInputChannelCount];
};

// The main and detector pairs of a sub-block into s.main and s.key; the input
// meters. All four inputs of the sub-block are read before any output of it is
// written, so outputs may share memory with the main inputs.
void readInputs(const InputChannels& in, double keyGain, SubBlock& s, BlockMeters& m) noexcept;

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
