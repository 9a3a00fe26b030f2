#include "DuckingEngine.hpp"

#include <algorithm>
#include <cmath>

#include "BlockConstants.hpp"
#include "Decibels.hpp"
#include "DenormalGuard.hpp"
#include "GainComputer.hpp"
#include "InputSamples.hpp"

namespace tavelin {

namespace {

constexpr double kLowestSampleRate = 8000.0;
constexpr double kFallbackSampleRate = 48000.0;

// Running maxima of one block, turned into readings at its end.
struct MeterMaxima {
    double in = 0.0;
    double out = 0.0;
    double key = 0.0;
    double reduction = 0.0;
};

// A non-finite result costs that sample its processing: the dry sample goes
// out and the channel's cut starts clean.
struct ChannelOutput {
    double value;
    double meter;
};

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

    MeterMaxima maxima;
    float lastReductionDb = 0.0f; // full-band gain of the previous sample, reused while unchanged
    float fullBandGain = 1.0f;

    for (uint32_t i = 0; i < frames; ++i) {
        const bool onGrid = (sampleCounter + i) % kCoefficientGrid == 0;

        // 1. Inputs, all four read before either output of this frame is written.
        const double xL = readSample(mainLeft, i);
        const double xR = readSample(mainRight, i);
        const double kL = (block.keyFromTrack ? xL : readSample(sideLeft, i)) * block.keyGain;
        const double kR = (block.keyFromTrack ? xR : readSample(sideRight, i)) * block.keyGain;

        // 2-4. Detector band.
        keyFrequencySmooth = block.smooth(keyFrequencySmooth, block.keyFrequencyTarget);
        keyWidthSmooth = block.smooth(keyWidthSmooth, block.keyWidthTarget);
        if (onGrid) {
            keyLeft.setBandPass(keyFrequencySmooth, keyWidthSmooth, sampleRate);
            keyRight.copyCoefficientsFrom(keyLeft);
        }
        const double bandL = keyLeft.processSample(kL);
        const double bandR = keyRight.processSample(kR);
        const double dL = block.keyFiltered ? bandL : kL;
        const double dR = block.keyFiltered ? bandR : kR;

        // 5. Stereo-linked peak envelope: instant attack, 15 ms release.
        const double level = std::max(std::fabs(dL), std::fabs(dR));
        if (envelope < level)
            envelope = level;
        else
            envelope = (1.0 - block.envelopeRelease) * level + block.envelopeRelease * envelope;
        const float levelDb = amplitudeToDb(envelope);

        // 6-8. Gain computer.
        const double target = staticReductionDb(levelDb - block.thresholdDb, block.slope, block.depthDb);
        holdStage(target, block.holdLength, heldDb, holdSamples);
        reductionDb = ballistics(reductionDb, heldDb, block.attackCoefficient, block.releaseCoefficient);

        // 9-11. Cut: the bell follows the reduction on the grid, the full-band gain every sample.
        zoneFrequencySmooth = block.smooth(zoneFrequencySmooth, block.zoneFrequencyTarget);
        zoneWidthSmooth = block.smooth(zoneWidthSmooth, block.zoneWidthTarget);
        if (onGrid) {
            cutLeft.setBell(zoneFrequencySmooth, zoneWidthSmooth, -reductionDb, sampleRate);
            cutRight.copyCoefficientsFrom(cutLeft);
        }
        const float reductionSingle = static_cast<float>(reductionDb);
        if (reductionSingle != lastReductionDb) {
            fullBandGain = dbToGain(-reductionSingle);
            lastReductionDb = reductionSingle;
        }
        const double G = fullBandGain;

        // 12-13. Processed sample, listening paths, mix, output gain, guard.
        const double yL = cutLeft.processSample(xL);
        mixSmooth = block.smooth(mixSmooth, block.mixTarget);
        outputGainSmooth = block.smooth(outputGainSmooth, block.outputGainTarget);
        normalWeight = block.smooth(normalWeight, block.normalTarget);
        keyListenWeight = block.smooth(keyListenWeight, block.keyListenTarget);
        differenceWeight = block.smooth(differenceWeight, block.differenceTarget);
        fullBandWeight = block.smooth(fullBandWeight, block.fullBandTarget);

        const auto formOutput = [&](double x, double y, double d, BandFilter& cut) noexcept {
            const double p = y + fullBandWeight * (x * G - y);
            const double out = outputGainSmooth * (normalWeight * (x + mixSmooth * (p - x)) +
                                                   keyListenWeight * d + differenceWeight * (x - p));
            if (!std::isfinite(out)) {
                cut.clearState();
                return ChannelOutput{x, std::fabs(x)};
            }
            return ChannelOutput{out, std::fabs(out)};
        };
        const ChannelOutput left = formOutput(xL, yL, dL, cutLeft);
        outLeft[i] = static_cast<float>(left.value);
        const double yR = cutRight.processSample(xR);
        const ChannelOutput right = formOutput(xR, yR, dR, cutRight);
        outRight[i] = static_cast<float>(right.value);

        // 14. Meter maxima.
        maxima.in = std::max({maxima.in, std::fabs(xL), std::fabs(xR)});
        maxima.out = std::max({maxima.out, left.meter, right.meter});
        maxima.key = std::max({maxima.key, std::fabs(kL), std::fabs(kR)});
        maxima.reduction = std::max(maxima.reduction, reductionDb);
    }

    sampleCounter += frames;
    meters.in_peak = amplitudeToDb(maxima.in);
    meters.out_peak = amplitudeToDb(maxima.out);
    meters.key_peak = amplitudeToDb(maxima.key);
    meters.reduction = block.active ? static_cast<float>(maxima.reduction) : 0.0f;
}

} // namespace tavelin
