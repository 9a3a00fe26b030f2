#include "LevelTrace.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace hollowtap {

namespace {
// Frames per slice at the start: fine enough for a file of a fraction of a second.
constexpr int64_t kFirstSliceFrames = 16;
} // namespace

// A float's bits without the sign order its magnitudes as integers, and from
// kNonFiniteBits on it is infinite or NaN. Integer maxima vectorise; float ones
// that must skip NaN do not.
constexpr int32_t kMagnitudeMask = 0x7FFFFFFF;
constexpr int32_t kNonFiniteBits = 0x7F800000;

int32_t magnitudeBits(const float* sample) noexcept
{
    int32_t bits;
    std::memcpy(&bits, sample, sizeof bits);
    return bits & kMagnitudeMask;
}

float finitePeak(const float* samples, size_t count, float peak) noexcept
{
    int32_t largest = magnitudeBits(&peak);
    for (size_t i = 0; i < count; ++i) {
        const int32_t magnitude = magnitudeBits(samples + i);
        const int32_t finite = magnitude < kNonFiniteBits ? magnitude : 0;
        largest = largest > finite ? largest : finite;
    }
    float result;
    std::memcpy(&result, &largest, sizeof result);
    return result;
}

size_t nonFiniteSamples(const float* samples, size_t count) noexcept
{
    size_t found = 0;
    for (size_t i = 0; i < count; ++i)
        found += magnitudeBits(samples + i) >= kNonFiniteBits ? 1 : 0;
    return found;
}

LevelTrace::LevelTrace(size_t columns)
    : fMaxSlices(2 * std::max<size_t>(columns, 1)), fSliceFrames(kFirstSliceFrames)
{
    for (auto* values : {&fTrackPeak, &fLeadPeak, &fOutputPeak, &fLargestReduction})
        values->reserve(fMaxSlices);
    fReductionSum.reserve(fMaxSlices);
    fSliceFilled.reserve(fMaxSlices);
}

float LevelTrace::meanReductionDb(size_t slice) const noexcept
{
    return fSliceFilled[slice] > 0
               ? static_cast<float>(fReductionSum[slice] / static_cast<double>(fSliceFilled[slice]))
               : 0.0f;
}

void LevelTrace::add(const float* const* track, const float* const* lead, const float* const* output,
                     size_t frames, float reductionDb)
{
    size_t done = 0;
    while (done < frames) {
        auto slice = static_cast<size_t>(fFrames / fSliceFrames);
        if (slice >= fMaxSlices) {
            mergeNeighbours();
            slice = static_cast<size_t>(fFrames / fSliceFrames);
        }
        if (slice == slices()) {
            for (auto* values : {&fTrackPeak, &fLeadPeak, &fOutputPeak, &fLargestReduction})
                values->push_back(0.0f);
            fReductionSum.push_back(0.0);
            fSliceFilled.push_back(0);
        }
        const int64_t sliceEnd = (static_cast<int64_t>(slice) + 1) * fSliceFrames;
        const size_t count = std::min(frames - done, static_cast<size_t>(sliceEnd - fFrames));
        for (int ch = 0; ch < 2; ++ch) {
            fTrackPeak[slice] = finitePeak(track[ch] + done, count, fTrackPeak[slice]);
            fLeadPeak[slice] = finitePeak(lead[ch] + done, count, fLeadPeak[slice]);
            fOutputPeak[slice] = finitePeak(output[ch] + done, count, fOutputPeak[slice]);
        }
        fLargestReduction[slice] = std::max(fLargestReduction[slice], reductionDb);
        fReductionSum[slice] += static_cast<double>(reductionDb) * static_cast<double>(count);
        fSliceFilled[slice] += static_cast<int64_t>(count);
        fFrames += static_cast<int64_t>(count);
        done += count;
    }
}

void LevelTrace::mergeNeighbours()
{
    // Called when every slice is full, so there is an even number of them.
    const size_t merged = slices() / 2;
    for (size_t i = 0; i < merged; ++i) {
        const size_t a = 2 * i, b = 2 * i + 1;
        fTrackPeak[i] = std::max(fTrackPeak[a], fTrackPeak[b]);
        fLeadPeak[i] = std::max(fLeadPeak[a], fLeadPeak[b]);
        fOutputPeak[i] = std::max(fOutputPeak[a], fOutputPeak[b]);
        fLargestReduction[i] = std::max(fLargestReduction[a], fLargestReduction[b]);
        fReductionSum[i] = fReductionSum[a] + fReductionSum[b];
        fSliceFilled[i] = fSliceFilled[a] + fSliceFilled[b];
    }
    for (auto* values : {&fTrackPeak, &fLeadPeak, &fOutputPeak, &fLargestReduction})
        values->resize(merged);
    fReductionSum.resize(merged);
    fSliceFilled.resize(merged);
    fSliceFrames *= 2;
}

} // namespace hollowtap
