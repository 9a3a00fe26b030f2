// A block runs as sub-blocks that end where the running count reaches a
// multiple of kGrid, so only a sub-block's first frame can be a grid frame.
// Three are in flight, each at its own stage: the detector of the newest, the
// gain computer of the one before, the cut of the one before that. A
// sub-block's gain computer needs its levels in dB, taken for the whole
// sub-block at once, and its cut needs the bell set from its grid frame's
// reduction; in this order neither waits, and the four recursions (detector
// filter, envelope, hold and ballistics, cut filter) tick side by side in one
// loop, which the processor overlaps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "SignalPathBuild.hpp"
#include "StereoSample.hpp"

namespace tavelin {
inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

// Coefficients are recomputed on frames whose running count is a multiple of this.
constexpr uint32_t kGrid = 16;

// What the stages hand on, frame by frame.
struct SubBlock {
    uint32_t first; // frame of the block where the sub-block starts
    uint32_t count; // 1 ... kGrid frames
    bool onGrid;    // the first frame recomputes the coefficients

    StereoSample main[kGrid];     // sanitised main pair x
    StereoSample key[kGrid];      // detector pair after the detector gain k
    StereoSample detector[kGrid]; // detector signal d: k, or k band-passed
    float level[kGrid];           // envelope rounded to single precision, at least the floor
    double target[kGrid];         // static reduction target, dB of cut
    double reduction[kGrid];      // reductionDb after the frame, dB of cut
    float fullBandGain[kGrid];    // linear
    StereoSample bell[kGrid];     // bell output y
    StereoSample out[kGrid];      // output before rounding to single precision
};

class SubBlockPipeline {
public:
    SubBlockPipeline(uint32_t frames, uint32_t sampleCounter) noexcept
        : fFrames(frames), fCount(sampleCounter)
    {
    }

    // Moves every sub-block one stage on and takes the next frames of the
    // block into a new one. False once the last has left the cut.
    bool advance() noexcept
    {
        cutting = computing;
        computing = detecting;
        detecting = nullptr;
        if (fNext < fFrames) {
            SubBlock& s = fSubBlocks[fTaken++ % 3];
            const uint32_t gridOffset = (fCount + fNext) % kGrid;
            s.first = fNext;
            s.count = std::min(kGrid - gridOffset, fFrames - fNext);
            s.onGrid = gridOffset == 0;
            fNext += s.count;
            detecting = &s;
        }
        return detecting != nullptr || computing != nullptr || cutting != nullptr;
    }

    // The full-band gain of every frame to come.
    void setFullBandGains(float gain) noexcept
    {
        for (SubBlock& s : fSubBlocks)
            std::fill(std::begin(s.fullBandGain), std::end(s.fullBandGain), gain);
    }

    SubBlock* detecting = nullptr;
    SubBlock* computing = nullptr;
    SubBlock* cutting = nullptr;

private:
    SubBlock fSubBlocks[3];
    const uint32_t fFrames;
    const uint32_t fCount; // running count of the block's first frame
    uint32_t fNext = 0;    // first frame not yet in a sub-block
    uint32_t fTaken = 0;   // sub-blocks taken so far
};

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
