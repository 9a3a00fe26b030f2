#include "DuckingEngine.hpp"

#include <algorithm>
#include <cmath>

#include "BlockConstants.hpp"
#include "Decibels.hpp"
#include "DenormalGuard.hpp"
#include "GainComputer.hpp"
#include "InputSamples.hpp"
#include "StereoSample.hpp"

#if defined(__x86_64__) && defined(__ELF__) && !defined(__clang_analyzer__)
#define TAVELIN_CLONE_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define TAVELIN_CLONE_FOR_AVX2
#endif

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

// Built twice, for AVX2 and for any x86-64; the loader picks one for the CPU.
// Both do the same IEEE operations (no fused multiply-add), so they give the
// same bits.
TAVELIN_CLONE_FOR_AVX2 void DuckingEngine::process(const float* const* inputs, float* const* outputs,
                                                   uint32_t frames) noexcept
{
    const ScopedDenormalFlush noDenormals;
    const BlockConstants block = makeBlockConstants(settings, sampleRate);

    // The sidechain is not read at all when the track drives the detector.
    InputReader input(inputs, !block.keyFromTrack);
    float* outLeft = outputs[0];
    float* outRight = outputs[1];

    // The running state lives in locals for the block (registers, not memory
    // the compiler must assume the coefficient set-ups could touch).
    double envelopeNow = envelope;
    double reduction = reductionDb;
    double held = heldDb;
    double holdLeft = holdSamples;
    double keyFrequency = keyFrequencySmooth, keyWidth = keyWidthSmooth;
    double zoneFrequency = zoneFrequencySmooth, zoneWidth = zoneWidthSmooth;
    // The output stage's smoothers scale both channels: kept in both lanes.
    StereoSample mix = splat(mixSmooth), outputGain = splat(outputGainSmooth);
    StereoSample normal = splat(normalWeight), keyListen = splat(keyListenWeight);
    StereoSample difference = splat(differenceWeight), fullBand = splat(fullBandWeight);
    // Each pair of sections shares its coefficients: both run in one vector.
    BandPair keyPair(keyLeft, keyRight);
    BandPair cutPair(cutLeft, cutRight);

    const bool keyBandSettled = block.settled(keyFrequency, block.keyFrequencyTarget) &&
                                block.settled(keyWidth, block.keyWidthTarget);
    const bool zoneSettled = block.settled(zoneFrequency, block.zoneFrequencyTarget) &&
                             block.settled(zoneWidth, block.zoneWidthTarget);
    const bool outputStageSettled = block.settled(mixSmooth, block.mixTarget) &&
                                    block.settled(outputGainSmooth, block.outputGainTarget) &&
                                    block.settled(normalWeight, block.normalTarget) &&
                                    block.settled(keyListenWeight, block.keyListenTarget) &&
                                    block.settled(differenceWeight, block.differenceTarget) &&
                                    block.settled(fullBandWeight, block.fullBandTarget);

    // Input peaks are taken on the samples as read; the detector gain scales
    // the sidechain's peak at the end (rounding keeps the order of magnitudes).
    InputQuad inputPeaks{};
    StereoSample outMax{};
    double reductionMax = 0.0;
    float lastReductionDb = 0.0f; // the full-band gain is reused while this is unchanged
    float fullBandGain = 1.0f;

    for (uint32_t i = 0; i < frames; ++i) {
        const bool onGrid = (sampleCounter + i) % kCoefficientGrid == 0;

        // 1. Inputs, all four read before either output of this frame is written.
        const InputFrame frame = input.next();
        const StereoSample x = frame.main;
        const StereoSample key = (block.keyFromTrack ? x : frame.side) * block.keyGain;

        // 2-4. Detector band.
        if (!keyBandSettled) {
            keyFrequency = block.smooth(keyFrequency, block.keyFrequencyTarget);
            keyWidth = block.smooth(keyWidth, block.keyWidthTarget);
        }
        if (onGrid && fKeyCoefficients.setBandPass(keyFrequency, keyWidth, sampleRate, keyLeft, keyRight))
            keyPair.takeCoefficients(keyLeft);
        const StereoSample band = keyPair.process(key);
        const StereoSample detector = block.keyFiltered ? band : key;

        // 5. Stereo-linked peak envelope: instant attack, 15 ms release. A
        // select, not a branch: audio flips between the two all the time.
        const StereoSample detectorAbs = stereoAbs(detector);
        const double level = std::max(detectorAbs[0], detectorAbs[1]);
        const double released = (1.0 - block.envelopeRelease) * level + block.envelopeRelease * envelopeNow;
        envelopeNow = envelopeNow < level ? level : released;

        // 6-8. Gain computer; the level in dB only where the curve bends.
        const float envelopeSingle = static_cast<float>(envelopeNow);
        double target;
        if (envelopeSingle <= block.kneeStart)
            target = 0.0;
        else if (envelopeSingle >= block.fullDepth)
            target = block.depthDb;
        else
            target =
                staticReductionDb(amplitudeToDb(envelopeNow) - block.thresholdDb, block.slope, block.depthDb);
        holdStage(target, block.holdLength, held, holdLeft);
        reduction = ballistics(reduction, held, block.attackCoefficient, block.releaseCoefficient);

        // 9-10. Cut: the bell follows the reduction on the grid.
        if (!zoneSettled) {
            zoneFrequency = block.smooth(zoneFrequency, block.zoneFrequencyTarget);
            zoneWidth = block.smooth(zoneWidth, block.zoneWidthTarget);
        }
        if (onGrid &&
            fCutCoefficients.setBell(zoneFrequency, zoneWidth, -reduction, sampleRate, cutLeft, cutRight))
            cutPair.takeCoefficients(cutLeft);

        // 11-13. Output-stage smoothers, full-band gain, both channels.
        if (!outputStageSettled) {
            mix = block.smooth(mix, block.mixTarget);
            outputGain = block.smooth(outputGain, block.outputGainTarget);
            normal = block.smooth(normal, block.normalTarget);
            keyListen = block.smooth(keyListen, block.keyListenTarget);
            difference = block.smooth(difference, block.differenceTarget);
            fullBand = block.smooth(fullBand, block.fullBandTarget);
        }
        // G matters only while the full band is faded in at all.
        const float reductionSingle = static_cast<float>(reduction);
        if (reductionSingle != lastReductionDb && fullBand[0] != 0.0) {
            fullBandGain = dbToGain(-reductionSingle);
            lastReductionDb = reductionSingle;
        }
        const double G = fullBandGain;

        const StereoSample y = cutPair.process(x);
        const StereoSample p = y + fullBand * (x * G - y);
        StereoSample out =
            outputGain * (normal * (x + mix * (p - x)) + keyListen * detector + difference * (x - p));
        const StereoMask finite = stereoFinite(out);
        if (!(finite[0] && finite[1])) {
            // The sample loses its processing and that channel's cut starts clean.
            out = finite ? out : x;
            cutPair.clearLanes(finite);
        }
        outLeft[i] = static_cast<float>(out[0]);
        outRight[i] = static_cast<float>(out[1]);

        // 14. Meter maxima.
        inputPeaks = quadMax(inputPeaks, quadAbs(frame.quad));
        outMax = stereoMax(outMax, stereoAbs(out));
        reductionMax = std::max(reductionMax, reduction);
    }

    envelope = envelopeNow;
    reductionDb = reduction;
    heldDb = held;
    holdSamples = holdLeft;
    keyFrequencySmooth = keyFrequency;
    keyWidthSmooth = keyWidth;
    zoneFrequencySmooth = zoneFrequency;
    zoneWidthSmooth = zoneWidth;
    mixSmooth = mix[0];
    outputGainSmooth = outputGain[0];
    normalWeight = normal[0];
    keyListenWeight = keyListen[0];
    differenceWeight = difference[0];
    fullBandWeight = fullBand[0];
    keyPair.storeStates(keyLeft, keyRight);
    cutPair.storeStates(cutLeft, cutRight);

    sampleCounter += frames;
    const double inMax = std::max(inputPeaks[kMainLeft], inputPeaks[kMainRight]);
    const double keyInMax =
        block.keyFromTrack ? inMax : std::max(inputPeaks[kSideLeft], inputPeaks[kSideRight]);
    meters.in_peak = amplitudeToDb(inMax);
    meters.out_peak = amplitudeToDb(std::max(outMax[0], outMax[1]));
    meters.key_peak = amplitudeToDb(keyInMax * block.keyGain);
    meters.reduction = block.active ? static_cast<float>(reductionMax) : 0.0f;
}

} // namespace tavelin
