// Sanitised inputs and input peaks: the first stage of a sub-block. Then
// DetectorFilter.hpp.
#include "SanitisedInputs.hpp"

#include <algorithm>
#include <cstring>

#include "Meters.hpp"

namespace tavelin {
inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

namespace {

using DoubleQuad = double __attribute__((vector_size(32)));

// Four frames of the four channels, one vector per channel in, one vector per
// frame out.
void transpose(FloatQuad (&v)[kInputChannelCount]) noexcept
{
    const FloatQuad mainLow = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
    const FloatQuad mainHigh = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
    const FloatQuad sideLow = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
    const FloatQuad sideHigh = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
    v[0] = __builtin_shufflevector(mainLow, sideLow, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector(mainLow, sideLow, 2, 3, 6, 7);
    v[2] = __builtin_shufflevector(mainHigh, sideHigh, 0, 1, 4, 5);
    v[3] = __builtin_shufflevector(mainHigh, sideHigh, 2, 3, 6, 7);
}

} // namespace

void readInputs(const InputChannels& in, double keyGainValue, SubBlock& s, BlockMeters& m) noexcept
{
    // A short sub-block is read from zeros beyond its end, so that the frames
    // go four at a time.
    const float* channels[kInputChannelCount];
    float padded[kInputChannelCount][kGrid];
    for (uint32_t c = 0; c < kInputChannelCount; ++c) {
        channels[c] = in.from(c, s.first);
        if (s.count < kGrid) {
            std::fill(std::copy_n(channels[c], s.count, padded[c]), padded[c] + kGrid, 0.0f);
            channels[c] = padded[c];
        }
    }
    const StereoSample keyGain = splat(keyGainValue);
    IntQuad peaks = {};
    for (uint32_t first = 0; first < kGrid; first += 4) {
        FloatQuad frames[kInputChannelCount];
        for (uint32_t c = 0; c < kInputChannelCount; ++c)
            std::memcpy(&frames[c], channels[c] + first, sizeof frames[c]);
        transpose(frames);
        for (uint32_t j = 0; j < 4; ++j) {
            const FloatQuad frame = sanitisedSamples(frames[j]);
            const IntQuad magnitudes = reinterpret_cast<IntQuad>(frame) & INT32_MAX;
            peaks = magnitudes > peaks ? magnitudes : peaks;
            const DoubleQuad wide = __builtin_convertvector(frame, DoubleQuad);
            s.main[first + j] = __builtin_shufflevector(wide, wide, 0, 1);
            s.key[first + j] = __builtin_shufflevector(wide, wide, 2, 3) * keyGain;
        }
    }
    // Magnitudes as bit patterns: the largest pattern is the largest magnitude.
    m.mainPeakBits = std::max({m.mainPeakBits, peaks[kMainLeft], peaks[kMainRight]});
    m.keyInputPeakBits = std::max({m.keyInputPeakBits, peaks[kSideLeft], peaks[kSideRight]});
}

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
