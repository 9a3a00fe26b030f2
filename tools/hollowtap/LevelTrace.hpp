// Levels over time for the picture, kept in a bounded number of equal time
// slices that need no length in advance: when the slices run out, neighbours
// merge and each slice spans twice the time. A file shorter than its header
// said still fills the picture's width, and memory stays the same for any length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hollowtap {

class LevelTrace {
public:
    // The picture gets between `columns` and twice as many slices, fewer for a very short file.
    explicit LevelTrace(size_t columns);

    // Appends `frames` frames of planar stereo with the reduction meter's reading for them.
    void add(const float* const* track, const float* const* lead, const float* const* output, size_t frames,
             float reductionDb);

    size_t slices() const noexcept { return fTrackPeak.size(); }
    int64_t sliceFrames() const noexcept { return fSliceFrames; }
    int64_t frames() const noexcept { return fFrames; }

    // Linear peaks of the slice, non-finite samples left out.
    float trackPeak(size_t slice) const noexcept { return fTrackPeak[slice]; }
    float leadPeak(size_t slice) const noexcept { return fLeadPeak[slice]; }
    float outputPeak(size_t slice) const noexcept { return fOutputPeak[slice]; }
    // Largest meter reading in the slice, dB of cut.
    float largestReductionDb(size_t slice) const noexcept { return fLargestReduction[slice]; }
    // Meter readings averaged over the slice's frames, dB of cut.
    float meanReductionDb(size_t slice) const noexcept;

private:
    void mergeNeighbours();

    size_t fMaxSlices;
    int64_t fSliceFrames;
    int64_t fFrames = 0;
    std::vector<float> fTrackPeak, fLeadPeak, fOutputPeak, fLargestReduction;
    std::vector<double> fReductionSum; // meter readings times their frames
    std::vector<int64_t> fSliceFilled; // frames in each slice so far
};

// Largest magnitude among finite samples, starting from `peak` (0 or more):
// the plug-in hears NaN and infinity as silence, and so do the meters.
float finitePeak(const float* samples, size_t count, float peak) noexcept;
// How many samples are NaN or infinite.
size_t nonFiniteSamples(const float* samples, size_t count) noexcept;

} // namespace hollowtap
