// A block whose inputs are all +0 on an engine at rest (filter states and
// envelope 0, no reduction, every glide on its fixed point): every stage would
// hand on exact zeros and leave its state where it is, so the outputs are +0
// and only the hold count, the running count and the coefficient sets of grid
// frames (the same set on each) change. The block is written without running
// the signal path.
#include <algorithm>
#include <cstring>

#include "BlockConstants.hpp"
#include "DuckingEngine.hpp"
#include "SanitisedInputs.hpp"

namespace tavelin {

namespace {

bool allPositiveZero(const float* samples, uint32_t frames) noexcept
{
    IntQuad bits = {};
    uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        IntQuad four;
        std::memcpy(&four, samples + i, sizeof four);
        bits |= four;
    }
    for (; i < frames; ++i) {
        int32_t one;
        std::memcpy(&one, samples + i, sizeof one);
        bits[0] |= one;
    }
    return (bits[0] | bits[1] | bits[2] | bits[3]) == 0;
}

bool stateAtRest(const BandFilter& f) noexcept
{
    return f.ic1eq == 0.0 && f.ic2eq == 0.0;
}

} // namespace

bool DuckingEngine::silentAndSettled(const float* const* inputs, const BlockConstants& c,
                                     uint32_t frames) const noexcept
{
    const InputChannels in(inputs, c.keyFromTrack);
    const bool atRest =
        envelope == 0.0 && reductionDb == 0.0 && heldDb == 0.0 && stateAtRest(keyLeft) &&
        stateAtRest(keyRight) && stateAtRest(cutLeft) && stateAtRest(cutRight) &&
        c.settled(keyFrequencySmooth, c.keyFrequencyTarget) && c.settled(keyWidthSmooth, c.keyWidthTarget) &&
        c.settled(zoneFrequencySmooth, c.zoneFrequencyTarget) &&
        c.settled(zoneWidthSmooth, c.zoneWidthTarget) && c.settled(mixSmooth, c.mixTarget) &&
        c.settled(outputGainSmooth, c.outputGainTarget) && c.settled(normalWeight, c.normalTarget) &&
        c.settled(keyListenWeight, c.keyListenTarget) && c.settled(differenceWeight, c.differenceTarget) &&
        c.settled(fullBandWeight, c.fullBandTarget);
    if (!atRest)
        return false;
    for (uint32_t channel = 0; channel < kInputChannelCount; ++channel)
        if (in.present(channel) && !allPositiveZero(in.from(channel, 0), frames))
            return false;
    return true;
}

void DuckingEngine::passSilence(const BlockConstants& c, float* const* outputs, uint32_t frames) noexcept
{
    const uint32_t framesToGrid = (kGrid - sampleCounter % kGrid) % kGrid;
    if (framesToGrid < frames) {
        keyCoefficients.setBandPass(keyFrequencySmooth, keyWidthSmooth, sampleRate, keyLeft, keyRight);
        cutCoefficients.setBell(zoneFrequencySmooth, zoneWidthSmooth, -reductionDb, sampleRate, cutLeft,
                                cutRight);
    }
    // What the signal path leaves: signed zeros come out as +0, and a target
    // of 0 restarts the hold on every frame.
    envelope = 0.0;
    reductionDb = 0.0;
    heldDb = 0.0;
    holdSamples = c.holdLength;
    for (BandFilter* f : {&keyLeft, &keyRight, &cutLeft, &cutRight})
        f->clearState();
    std::fill(outputs[0], outputs[0] + frames, 0.0f);
    std::fill(outputs[1], outputs[1] + frames, 0.0f);
}

} // namespace tavelin
