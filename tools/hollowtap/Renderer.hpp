// The render loop: track and lead in, the plug-in in between, the output file
// out, block by block, with the numbers the summary and the picture need.
#pragma once

#include <cstdint>
#include <functional>

#include "AudioReader.hpp"
#include "AudioWriter.hpp"
#include "LeadStream.hpp"
#include "LevelTrace.hpp"
#include "RenderBackend.hpp"

namespace hollowtap {

// Frames per plug-in call: about 5 ms at 48 kHz, the resolution of the
// reduction meter that the summary and the picture read.
constexpr uint32_t kBlockFrames = 256;
// A block counts as ducked when the meter reads more than this, dB of cut.
constexpr float kDuckedDb = 1.0f;

struct RenderStats {
    int64_t frames = 0;
    int sampleRate = 48000;
    float largestReductionDb = 0.0f; // the plug-in's reduction meter, largest reading
    int64_t duckedFrames = 0;        // frames of blocks whose reduction exceeded kDuckedDb
    float detectorPeakDb = -90.0f;   // the plug-in's detector meter (after key_gain, before its band filter)
    float trackPeak = 0.0f;          // linear, both channels, finite samples only
    float leadPeak = 0.0f;           // linear, as the plug-in received it, finite samples only
    float outputPeak = 0.0f;         // linear, before the file's format
    int64_t clippedSamples = 0;      // output samples beyond full scale, in the channels written
    int64_t trackNonFinite = 0; // NaN or infinite samples in the file, which the plug-in hears as silence
    int64_t leadNonFinite = 0;  // the same in the lead file, counted before any resampling
};

struct RenderStreams {
    AudioReader& track;
    LeadStream* lead; // null: the sidechain is silent
    AudioWriter& output;
};

// progress(frames rendered so far) is called after each chunk. trace may be
// null. Throws CliError when reading, decoding or writing fails, or when the
// threads that read and write cannot start; the threads are stopped first.
RenderStats renderStreams(RenderStreams streams, RenderBackend& backend, LevelTrace* trace,
                          const std::function<void(int64_t)>& progress);

} // namespace hollowtap
