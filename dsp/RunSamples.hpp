// A full run of input frames read at once: each channel's sixteen samples are
// made safe eight at a time, paired left with right and widened to double in
// vectors, instead of gathered and checked frame by frame. The values are
// those InputReader::Run::frame gives.
#pragma once

#include <cstdint>
#include <cstring>

#include "InputSamples.hpp"
#include "StereoSample.hpp"

namespace tavelin {

using EightFloats = float __attribute__((vector_size(32)));
using FourDoubles = double __attribute__((vector_size(32)));

// Each input channel's largest magnitude so far, lane by lane: reduced to one
// value per channel at the end of the block.
struct RunPeaks {
    EightFloats channel[kInputChannelCount] = {};

    InputQuad reduced() const noexcept
    {
        InputQuad peaks{};
        for (uint32_t c = 0; c < kInputChannelCount; ++c)
            for (int lane = 0; lane < 8; ++lane)
                peaks[c] = channel[c][lane] > peaks[c] ? channel[c][lane] : peaks[c];
        return peaks;
    }
};

struct RunSamples {
    static constexpr uint32_t kFrames = InputReader::kInputRun;
    static_assert(kFrames == 16, "two vectors of eight per channel");

    StereoSample main[kFrames];
    StereoSample side[kFrames];

    // Reads all sixteen frames of `run` and takes their magnitudes into `peaks`.
    void read(const InputReader::Run& run, RunPeaks& peaks) noexcept
    {
        for (uint32_t half = 0; half < 2; ++half) {
            EightFloats v[kInputChannelCount];
            for (uint32_t c = 0; c < kInputChannelCount; ++c) {
                v[c] = sanitisedSamples(load(run.channels[c] + 8 * half));
                const EightFloats magnitude = magnitudes(v[c]);
                peaks.channel[c] = magnitude > peaks.channel[c] ? magnitude : peaks.channel[c];
            }
            widenPairs(v[kMainLeft], v[kMainRight], main + 8 * half);
            widenPairs(v[kSideLeft], v[kSideRight], side + 8 * half);
        }
    }

    InputFrame frame(uint32_t j) const noexcept { return {main[j], side[j], InputQuad{}}; }

private:
    static EightFloats load(const float* samples) noexcept
    {
        EightFloats v;
        std::memcpy(&v, samples, sizeof v);
        return v;
    }

    // Eight left and eight right samples as eight left/right pairs of doubles.
    static void widenPairs(EightFloats left, EightFloats right, StereoSample* pairs) noexcept
    {
        const EightFloats first = __builtin_shufflevector(left, right, 0, 8, 1, 9, 2, 10, 3, 11);
        const EightFloats second = __builtin_shufflevector(left, right, 4, 12, 5, 13, 6, 14, 7, 15);
        const FourDoubles widened[4] = {
            __builtin_convertvector(__builtin_shufflevector(first, first, 0, 1, 2, 3), FourDoubles),
            __builtin_convertvector(__builtin_shufflevector(first, first, 4, 5, 6, 7), FourDoubles),
            __builtin_convertvector(__builtin_shufflevector(second, second, 0, 1, 2, 3), FourDoubles),
            __builtin_convertvector(__builtin_shufflevector(second, second, 4, 5, 6, 7), FourDoubles),
        };
        std::memcpy(pairs, widened, sizeof widened);
    }
};

} // namespace tavelin
