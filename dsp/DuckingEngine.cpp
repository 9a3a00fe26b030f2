#include "DuckingEngine.hpp"

#include <algorithm>
#include <cmath>

#include "BlockConstants.hpp"
#include "Decibels.hpp"
#include "DenormalGuard.hpp"
#include "GainComputer.hpp"
#include "InputSamples.hpp"
#include "StereoSample.hpp"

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

void DuckingEngine::process(const float* const* inputs, float* const* outputs, uint32_t frames) noexcept
{
    const ScopedDenormalFlush noDenormals;
    const BlockConstants block = makeBlockConstants(settings, sampleRate);

    const float* mainLeft = inputBuffer(inputs, kMainLeft);
    const float* mainRight = inputBuffer(inputs, kMainRight);
    // The sidechain is not read at all when the track drives the detector.
    const float* sideLeft = block.keyFromTrack ? nullptr : inputBuffer(inputs, kSideLeft);
    const float* sideRight = block.keyFromTrack ? nullptr : inputBuffer(inputs, kSideRight);
    float* outLeft = outputs[0];
    float* outRight = outputs[1];

    const bool keyBandSettled = block.settled(keyFrequencySmooth, block.keyFrequencyTarget) &&
                                block.settled(keyWidthSmooth, block.keyWidthTarget);
    const bool zoneSettled = block.settled(zoneFrequencySmooth, block.zoneFrequencyTarget) &&
                             block.settled(zoneWidthSmooth, block.zoneWidthTarget);
    const bool outputStageSettled =
        block.settled(mixSmooth, block.mixTarget) && block.settled(outputGainSmooth, block.outputGainTarget) &&
        block.settled(normalWeight, block.normalTarget) && block.settled(keyListenWeight, block.keyListenTarget) &&
        block.settled(differenceWeight, block.differenceTarget) &&
        block.settled(fullBandWeight, block.fullBandTarget);

    // Each pair of sections shares its coefficients: their states run side by
    // side in one vector for the block.
    StereoSample keyState1 = stereo(keyLeft.ic1eq, keyRight.ic1eq);
    StereoSample keyState2 = stereo(keyLeft.ic2eq, keyRight.ic2eq);
    StereoSample cutState1 = stereo(cutLeft.ic1eq, cutRight.ic1eq);
    StereoSample cutState2 = stereo(cutLeft.ic2eq, cutRight.ic2eq);

    StereoSample inMax{}, outMax{}, keyMax{};
    double reductionMax = 0.0;
    float lastReductionDb = 0.0f; // the full-band gain is reused while this is unchanged
    float fullBandGain = 1.0f;

    for (uint32_t i = 0; i < frames; ++i) {
        const bool onGrid = (sampleCounter + i) % kCoefficientGrid == 0;

        // 1. Inputs, all four read before either output of this frame is written.
        const StereoSample x = stereo(readSample(mainLeft, i), readSample(mainRight, i));
        const StereoSample key =
            (block.keyFromTrack ? x : stereo(readSample(sideLeft, i), readSample(sideRight, i))) * block.keyGain;

        // 2-4. Detector band.
        if (!keyBandSettled) {
            keyFrequencySmooth = block.smooth(keyFrequencySmooth, block.keyFrequencyTarget);
            keyWidthSmooth = block.smooth(keyWidthSmooth, block.keyWidthTarget);
        }
        if (onGrid)
            fKeyCoefficients.setBandPass(keyFrequencySmooth, keyWidthSmooth, sampleRate, keyLeft, keyRight);
        const StereoSample band = keyLeft.tick(key, keyState1, keyState2);
        const StereoSample detector = block.keyFiltered ? band : key;

        // 5. Stereo-linked peak envelope: instant attack, 15 ms release.
        const StereoSample detectorAbs = stereoAbs(detector);
        const double level = std::max(detectorAbs[0], detectorAbs[1]);
        if (envelope < level)
            envelope = level;
        else
            envelope = (1.0 - block.envelopeRelease) * level + block.envelopeRelease * envelope;
        const float levelDb =
            static_cast<float>(envelope) <= kLevelFloor ? block.floorDb : amplitudeToDb(envelope);

        // 6-8. Gain computer.
        const double target = staticReductionDb(levelDb - block.thresholdDb, block.slope, block.depthDb);
        holdStage(target, block.holdLength, heldDb, holdSamples);
        reductionDb = ballistics(reductionDb, heldDb, block.attackCoefficient, block.releaseCoefficient);

        // 9-10. Cut: the bell follows the reduction on the grid.
        if (!zoneSettled) {
            zoneFrequencySmooth = block.smooth(zoneFrequencySmooth, block.zoneFrequencyTarget);
            zoneWidthSmooth = block.smooth(zoneWidthSmooth, block.zoneWidthTarget);
        }
        if (onGrid)
            fCutCoefficients.setBell(zoneFrequencySmooth, zoneWidthSmooth, -reductionDb, sampleRate, cutLeft,
                                     cutRight);

        // 11-13. Output-stage smoothers, full-band gain, both channels.
        if (!outputStageSettled) {
            mixSmooth = block.smooth(mixSmooth, block.mixTarget);
            outputGainSmooth = block.smooth(outputGainSmooth, block.outputGainTarget);
            normalWeight = block.smooth(normalWeight, block.normalTarget);
            keyListenWeight = block.smooth(keyListenWeight, block.keyListenTarget);
            differenceWeight = block.smooth(differenceWeight, block.differenceTarget);
            fullBandWeight = block.smooth(fullBandWeight, block.fullBandTarget);
        }
        // G matters only while the full band is faded in at all.
        const float reductionSingle = static_cast<float>(reductionDb);
        if (reductionSingle != lastReductionDb && fullBandWeight != 0.0) {
            fullBandGain = dbToGain(-reductionSingle);
            lastReductionDb = reductionSingle;
        }
        const double G = fullBandGain;

        const StereoSample y = cutLeft.tick(x, cutState1, cutState2);
        const StereoSample p = y + fullBandWeight * (x * G - y);
        StereoSample out = outputGainSmooth * (normalWeight * (x + mixSmooth * (p - x)) +
                                               keyListenWeight * detector + differenceWeight * (x - p));
        const StereoMask finite = stereoFinite(out);
        if (!(finite[0] && finite[1])) {
            // The sample loses its processing and that channel's cut starts clean.
            out = finite ? out : x;
            cutState1 = finite ? cutState1 : StereoSample{};
            cutState2 = finite ? cutState2 : StereoSample{};
        }
        outLeft[i] = static_cast<float>(out[0]);
        outRight[i] = static_cast<float>(out[1]);

        // 14. Meter maxima.
        inMax = stereoMax(inMax, stereoAbs(x));
        outMax = stereoMax(outMax, stereoAbs(out));
        keyMax = stereoMax(keyMax, stereoAbs(key));
        reductionMax = std::max(reductionMax, reductionDb);
    }

    keyLeft.ic1eq = keyState1[0];
    keyRight.ic1eq = keyState1[1];
    keyLeft.ic2eq = keyState2[0];
    keyRight.ic2eq = keyState2[1];
    cutLeft.ic1eq = cutState1[0];
    cutRight.ic1eq = cutState1[1];
    cutLeft.ic2eq = cutState2[0];
    cutRight.ic2eq = cutState2[1];

    sampleCounter += frames;
    meters.in_peak = amplitudeToDb(std::max(inMax[0], inMax[1]));
    meters.out_peak = amplitudeToDb(std::max(outMax[0], outMax[1]));
    meters.key_peak = amplitudeToDb(std::max(keyMax[0], keyMax[1]));
    meters.reduction = block.active ? static_cast<float>(reductionMax) : 0.0f;
}

} // namespace tavelin
