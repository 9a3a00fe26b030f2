// The render loop: track and lead in, the plug-in in between, the output file
// out, block by block, with the numbers the summary and the picture need.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "AudioFile.hpp"
#include "LeadStream.hpp"
#include "RenderBackend.hpp"

namespace hollowtap {

// Frames per plug-in call: about 5 ms at 48 kHz, the resolution of the
// reduction meter that the summary and the picture read.
constexpr uint32_t kBlockFrames = 256;

struct RenderStats {
    int64_t frames = 0;
    int sampleRate = 48000;
    float largestReductionDb = 0.0f; // the plug-in's reduction meter, largest reading
    int64_t duckedFrames = 0;        // frames of blocks whose reduction exceeded 1 dB
    float trackPeak = 0.0f;          // linear, both channels
    float leadPeak = 0.0f;           // linear, as the plug-in received it
    float outputPeak = 0.0f;         // linear, before the file's format
    int64_t clippedSamples = 0;      // output samples beyond full scale
};

// Levels over time in a fixed number of equal time slices, for the picture.
struct LevelTrace {
    explicit LevelTrace(size_t slices = 0)
        : trackPeak(slices), leadPeak(slices), outputPeak(slices), reductionDb(slices), reductionSum(slices),
          frames(slices)
    {
    }
    size_t slices() const noexcept { return trackPeak.size(); }
    // The slice's meter readings averaged over its frames, dB of cut.
    float meanReductionDb(size_t slice) const noexcept
    {
        return frames[slice] > 0
                   ? static_cast<float>(reductionSum[slice] / static_cast<double>(frames[slice]))
                   : 0.0f;
    }

    std::vector<float> trackPeak, leadPeak, outputPeak; // linear
    std::vector<float> reductionDb;                     // largest meter reading in the slice
    std::vector<double> reductionSum;                   // meter readings times their frames
    std::vector<int64_t> frames;
};

struct RenderStreams {
    AudioReader& track;
    LeadStream* lead; // null: the sidechain is silent
    AudioWriter& output;
};

// progress(fraction) is called after each block. trace may be null.
// Throws CliError when interrupted or when writing fails.
RenderStats renderStreams(RenderStreams streams, RenderBackend& backend, LevelTrace* trace,
                          const std::function<void(double)>& progress);

} // namespace hollowtap
