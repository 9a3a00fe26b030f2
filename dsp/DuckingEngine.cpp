// The block frame: constants, then the signal path a sub-block at a time, then
// the meters. The stages run in signal order, each in the file of its name.
#include "DuckingEngine.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "BlockConstants.hpp"
#include "CutCoefficients.hpp"
#include "CutFilter.hpp"
#include "DenormalGuard.hpp"
#include "DetectorFilter.hpp"
#include "DetectorLevel.hpp"
#include "GainComputer.hpp"
#include "Meters.hpp"
#include "OutputStage.hpp"
#include "SanitisedInputs.hpp"
#include "SubBlock.hpp"

namespace tavelin {

namespace {

constexpr double kLowestSampleRate = 8000.0;
constexpr double kFallbackSampleRate = 48000.0;

} // namespace

DuckingEngine::DuckingEngine() noexcept
{
    resetRunningState();
}

void DuckingEngine::reset(double rate) noexcept
{
    sampleRate = std::isfinite(rate) && rate >= kLowestSampleRate ? rate : kFallbackSampleRate;
    resetRunningState();
}

void DuckingEngine::resetRunningState() noexcept
{
    envelope = 0.0;
    reductionDb = 0.0;
    heldDb = 0.0;
    holdSamples = 0.0;
    mixSmooth = 0.0;
    outputGainSmooth = 1.0;
    zoneFrequencySmooth = settings[kFrequency];
    zoneWidthSmooth = settings[kWidth];
    sampleCounter = 0;
    keyFrequencySmooth = keyFrequencyTarget(settings);
    keyWidthSmooth = keyWidthTarget(settings);
    normalWeight = 1.0;
    keyListenWeight = 0.0;
    differenceWeight = 0.0;
    fullBandWeight = settings[kMode];
    cutLeft.clearState();
    cutRight.clearState();
    keyLeft.clearState();
    keyRight.clearState();
    meters = MeterReadings{};
}

// Each stage holds its part of the running state for the block and hands it
// back at the end; the sub-blocks pass the stages in signal order.
void DuckingEngine::process(const float* const* inputs, float* const* outputs, uint32_t frames) noexcept
{
    const ScopedDenormalFlush noDenormals;
    BlockConstants c = fBlockConstants.constants(settings, sampleRate);
    c.fullBandOut = fullBandWeight == 0.0 && c.fullBandTarget == 0.0;
    const InputChannels in(inputs, c.keyFromTrack);
    BlockMeters maxima;
    if (frames > 0 && silentAndSettled(in, c, frames)) {
        passSilence(c, outputs, frames);
    } else {
        runStages(in, c, outputs, frames, maxima);
    }
    sampleCounter += frames;
    meters = maxima.readings(c);
}

void DuckingEngine::runStages(const InputChannels& in, const BlockConstants& c, float* const* outputs,
                              uint32_t frames, BlockMeters& maxima) noexcept
{
    DetectorFilter detector(keyLeft, keyRight, fKeyCoefficients, c);
    DetectorLevel level(envelope, c);
    GainComputer gain(heldDb, holdSamples, reductionDb, c);
    CutCoefficients cutCoefficients(cutLeft, cutRight, fCutCoefficients, c, sampleRate);
    CutFilter cut(cutLeft, cutRight);
    OutputGlides glides(*this, c);
    const bool normalPathOnly = hearsNormalPathOnly(*this, c);

    const auto detect = [&](SubBlock& s, uint32_t i) {
        s.detector[i] = detector.step(s.key[i]);
        s.level[i] = level.step(s.detector[i]);
    };
    const auto compute = [&](SubBlock& s, uint32_t i) { s.reduction[i] = gain.step(s.target[i]); };
    const auto cutFrame = [&](SubBlock& s, uint32_t i) { s.bell[i] = cut.step(s.main[i]); };

    SubBlockPipeline pipeline(frames, sampleCounter);
    if (c.fullBandOut)
        pipeline.setFullBandGains(1.0f);
    while (pipeline.advance()) {
        SubBlock* const detecting = pipeline.detecting;
        SubBlock* const computing = pipeline.computing;
        SubBlock* const cutting = pipeline.cutting;
        if (detecting != nullptr) {
            readInputs(in, c.keyGain, *detecting, maxima);
            detector.startSubBlock(*detecting, keyFrequencySmooth, keyWidthSmooth, sampleRate);
        }
        if (computing != nullptr)
            gain.setTargets(*computing);

        // The recursions, frame by frame.
        const CutFilter::States cutBefore = cut.states();
        const uint32_t toDetect = detecting != nullptr ? detecting->count : 0;
        const uint32_t toCompute = computing != nullptr ? computing->count : 0;
        const uint32_t toCut = cutting != nullptr ? cutting->count : 0;
        if (toDetect == kGrid && toCompute == kGrid && toCut == kGrid) {
            for (uint32_t i = 0; i < kGrid; ++i) {
                detect(*detecting, i);
                compute(*computing, i);
                cutFrame(*cutting, i);
            }
        } else { // the pipeline filling or draining, or a sub-block short of a grid interval
            for (uint32_t i = 0, n = std::max({toDetect, toCompute, toCut}); i < n; ++i) {
                if (i < toDetect)
                    detect(*detecting, i);
                if (i < toCompute)
                    compute(*computing, i);
                if (i < toCut)
                    cutFrame(*cutting, i);
            }
        }

        if (cutting != nullptr) {
            glides.advance(cutting->count);
            if (normalPathOnly) {
                writeNormalOutputs(glides, *cutting, outputs, maxima);
            } else {
                if (StereoMask failed = formOutputs(glides, *cutting, 0, toCut); failed[0] || failed[1]) {
                    // A result that is not finite passes the dry sample, and
                    // that channel's cut starts clean on the next frame: the
                    // cut and the output stage run again, frame by frame.
                    cut.rewind(cutBefore);
                    for (uint32_t i = 0; i < toCut; ++i) {
                        cutFrame(*cutting, i);
                        cut.clearStates(formOutputs(glides, *cutting, i, i + 1));
                    }
                }
                writeOutputs(*cutting, outputs, maxima);
            }
        }
        if (computing != nullptr) {
            const BandFilter& bell =
                cutCoefficients.setBell(*computing, zoneFrequencySmooth, zoneWidthSmooth);
            if (computing->onGrid)
                cut.takeCoefficients(bell);
            cutCoefficients.setFullBandGains(*computing);
        }
    }

    detector.finish();
    envelope = level.envelope();
    heldDb = gain.heldDb();
    holdSamples = gain.holdSamples();
    reductionDb = gain.reductionDb();
    maxima.reductionPeak = gain.peak();
    cut.finish();
    glides.storeInto(*this);
}

} // namespace tavelin
