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

// Four frames of a pair from `left` and `right`, sanitised, into `pairs`
// (widened, times `gain`); their magnitudes raise `peaks`.
void readPair(const float* left, const float* right, double gain, StereoSample* pairs,
              FloatQuad& peaks) noexcept
{
    FloatQuad l, r;
    std::memcpy(&l, left, sizeof l);
    std::memcpy(&r, right, sizeof r);
    l = sanitisedSamples(l);
    r = sanitisedSamples(r);
    const FloatQuad louder = magnitudes(l) > magnitudes(r) ? magnitudes(l) : magnitudes(r);
    peaks = louder > peaks ? louder : peaks;
    const DoubleQuad first = __builtin_convertvector(__builtin_shufflevector(l, r, 0, 4, 1, 5), DoubleQuad);
    const DoubleQuad second = __builtin_convertvector(__builtin_shufflevector(l, r, 2, 6, 3, 7), DoubleQuad);
    const DoubleQuad scaledFirst = first * gain, scaledSecond = second * gain;
    std::memcpy(pairs, &scaledFirst, sizeof scaledFirst);
    std::memcpy(pairs + 2, &scaledSecond, sizeof scaledSecond);
}

float largest(FloatQuad v) noexcept
{
    return std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
}

} // namespace

void readInputs(const InputChannels& in, double keyGain, SubBlock& s, BlockMeters& m) noexcept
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
    // Main samples times 1: the same bits.
    FloatQuad mainPeaks = {}, keyPeaks = {};
    for (uint32_t first = 0; first < kGrid; first += 4) {
        readPair(channels[kMainLeft] + first, channels[kMainRight] + first, 1.0, s.main + first, mainPeaks);
        readPair(channels[kSideLeft] + first, channels[kSideRight] + first, keyGain, s.key + first, keyPeaks);
    }
    m.mainPeak = std::max(m.mainPeak, largest(mainPeaks));
    m.keyInputPeak = std::max(m.keyInputPeak, largest(keyPeaks));
}

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
