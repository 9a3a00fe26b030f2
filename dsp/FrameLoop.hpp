// The engine's sample loop for one block, with the running state in locals
// (registers, not memory the coefficient set-ups could touch). It is built in
// a few variants, each leaving out work that the block's fixed facts make
// redundant; every variant gives the bits the full formulas give.
#pragma once

#include <algorithm>

#include "BandFilter.hpp"
#include "BlockConstants.hpp"
#include "CoefficientCache.hpp"
#include "Decibels.hpp"
#include "DuckingEngine.hpp"
#include "FullBandGain.hpp"
#include "GainComputer.hpp"
#include "InputSamples.hpp"
#include "StereoSample.hpp"

#if defined(__GNUC__)
#define TAVELIN_INLINE inline __attribute__((always_inline))
#else
#define TAVELIN_INLINE inline
#endif

namespace tavelin {

// What the output stage computes.
enum class OutputStage {
    // A smoother is moving or another listening path is heard: every term.
    Full,
    // Every smoother is settled, on the normal path alone (weights exactly 1,
    // 0, 0) with some of the processed signal in it (mix above 0). The silent
    // paths add exact zeros to a sum that cannot be -0 (x + mix (p - x) is -0
    // only for x = -0 and mix (p - x) = -0, which needs mix = 0), so leaving
    // them out changes no bit: out = outputGain (x + mix (p - x)).
    Normal,
};

// How the processed sample p = y + fullBandWeight (x G - y) is formed.
enum class CutBlend {
    Crossfade, // any weight
    // Weight exactly 0: p = y. Where y + 0 (x G - y) differs from y (the sign of
    // a zero, or NaN for an infinite y) the normal output stage gives the same
    // sum, or the non-finite guard the same x.
    Bell,
    FullBand, // weight exactly 1: p = y + (x G - y)
};

class FrameLoop {
public:
    TAVELIN_INLINE FrameLoop(DuckingEngine& engine, CoefficientCache& keyCoefficients,
                             CoefficientCache& cutCoefficients, const BlockConstants& block,
                             const float* const* inputs, float* const* outputs) noexcept
        : e(engine), fKeyCoefficients(keyCoefficients), fCutCoefficients(cutCoefficients), c(block),
          fInput(inputs, block.keyFromTrack), fOutLeft(outputs[0]), fOutRight(outputs[1]),
          envelope(engine.envelope), reduction(engine.reductionDb), held(engine.heldDb),
          holdLeft(engine.holdSamples), keyFrequency(engine.keyFrequencySmooth),
          keyWidth(engine.keyWidthSmooth), zoneFrequency(engine.zoneFrequencySmooth),
          zoneWidth(engine.zoneWidthSmooth), mix(splat(engine.mixSmooth)),
          outputGain(splat(engine.outputGainSmooth)), normal(splat(engine.normalWeight)),
          keyListen(splat(engine.keyListenWeight)), difference(splat(engine.differenceWeight)),
          fullBand(splat(engine.fullBandWeight)), keyPair(engine.keyLeft, engine.keyRight),
          cutPair(engine.cutLeft, engine.cutRight)
    {
        keyBandSettled =
            c.settled(keyFrequency, c.keyFrequencyTarget) && c.settled(keyWidth, c.keyWidthTarget);
        zoneSettled =
            c.settled(zoneFrequency, c.zoneFrequencyTarget) && c.settled(zoneWidth, c.zoneWidthTarget);
        outputStageSettled =
            c.settled(mix[0], c.mixTarget) && c.settled(outputGain[0], c.outputGainTarget) &&
            c.settled(normal[0], c.normalTarget) && c.settled(keyListen[0], c.keyListenTarget) &&
            c.settled(difference[0], c.differenceTarget) && c.settled(fullBand[0], c.fullBandTarget);
    }

    // Processes the block in the leanest variant its fixed facts allow.
    TAVELIN_INLINE void run(uint32_t frames) noexcept
    {
        const bool normalOnly = keyBandSettled && zoneSettled && outputStageSettled && normal[0] == 1.0 &&
                                keyListen[0] == 0.0 && difference[0] == 0.0 && mix[0] > 0.0;
        if (!normalOnly)
            runFrames<OutputStage::Full, CutBlend::Crossfade>(frames);
        else if (fullBand[0] == 0.0)
            runFrames<OutputStage::Normal, CutBlend::Bell>(frames);
        else if (fullBand[0] == 1.0)
            runFrames<OutputStage::Normal, CutBlend::FullBand>(frames);
        else
            runFrames<OutputStage::Normal, CutBlend::Crossfade>(frames);
    }

    // Writes the running state back and the meters of the block.
    TAVELIN_INLINE void finish(uint32_t frames) noexcept
    {
        e.envelope = envelope;
        e.reductionDb = reduction;
        e.heldDb = held;
        e.holdSamples = holdLeft;
        e.keyFrequencySmooth = keyFrequency;
        e.keyWidthSmooth = keyWidth;
        e.zoneFrequencySmooth = zoneFrequency;
        e.zoneWidthSmooth = zoneWidth;
        e.mixSmooth = mix[0];
        e.outputGainSmooth = outputGain[0];
        e.normalWeight = normal[0];
        e.keyListenWeight = keyListen[0];
        e.differenceWeight = difference[0];
        e.fullBandWeight = fullBand[0];
        keyPair.storeStates(e.keyLeft, e.keyRight);
        cutPair.storeStates(e.cutLeft, e.cutRight);

        e.sampleCounter += frames;
        const double inMax = std::max(inputPeaks[kMainLeft], inputPeaks[kMainRight]);
        const double keyInMax = std::max(inputPeaks[kSideLeft], inputPeaks[kSideRight]);
        e.meters.in_peak = amplitudeToDb(inMax);
        e.meters.out_peak = amplitudeToDb(std::max(outMax[0], outMax[1]));
        e.meters.key_peak = amplitudeToDb(keyInMax * c.keyGain);
        e.meters.reduction = c.active ? static_cast<float>(reductionMax) : 0.0f;
    }

private:
    static constexpr uint32_t kGrid = DuckingEngine::kCoefficientGrid;
    static_assert(kGrid <= InputReader::kInputRun, "an input run covers a grid interval");

    // Runs of frames between grid frames: only a run's first frame can be on the grid.
    template <OutputStage stage, CutBlend blend> TAVELIN_INLINE void runFrames(uint32_t frames) noexcept
    {
        for (uint32_t first = 0; first < frames;) {
            const uint32_t phase = (e.sampleCounter + first) % kGrid;
            const uint32_t count = std::min(frames - first, kGrid - phase);
            const InputReader::Run input = fInput.run(first);
            uint32_t j = 0;
            if (phase == 0)
                frame<stage, blend, true>(input, first, j++);
            for (; j < count; ++j)
                frame<stage, blend, false>(input, first, j);
            first += count;
        }
    }

    // One frame, steps 1 to 14 in order.
    template <OutputStage stage, CutBlend blend, bool onGrid>
    TAVELIN_INLINE void frame(const InputReader::Run& input, uint32_t first, uint32_t j) noexcept
    {
        constexpr bool full = stage == OutputStage::Full;

        // 1. Inputs, all four read before either output of this frame is written.
        const InputFrame in = input.frame(j);
        const StereoSample x = in.main;
        const StereoSample key = in.side * c.keyGain; // the main pair again when keyed by the track

        // 2-4. Detector band.
        if (full && !keyBandSettled) {
            keyFrequency = c.smooth(keyFrequency, c.keyFrequencyTarget);
            keyWidth = c.smooth(keyWidth, c.keyWidthTarget);
        }
        if (onGrid &&
            fKeyCoefficients.setBandPass(keyFrequency, keyWidth, e.sampleRate, e.keyLeft, e.keyRight))
            keyPair.takeCoefficients(e.keyLeft);
        const StereoSample band = keyPair.processBandPass(key);
        const StereoSample detector = c.keyFiltered ? band : key;

        // 5. Stereo-linked peak envelope: instant attack, 15 ms release. A
        // select, not a branch: audio flips between the two all the time.
        const StereoSample detectorAbs = stereoAbs(detector);
        const double level = std::max(detectorAbs[0], detectorAbs[1]);
        const double released = (1.0 - c.envelopeRelease) * level + c.envelopeRelease * envelope;
        envelope = envelope < level ? level : released;

        // 6-8. Gain computer; the level in dB only where the curve bends.
        const float envelopeSingle = static_cast<float>(envelope);
        double target;
        if (envelopeSingle <= c.kneeStart)
            target = 0.0;
        else if (envelopeSingle >= c.fullDepth)
            target = c.depthDb;
        else
            target = staticReductionDb(amplitudeToDb(envelope) - c.thresholdDb, c.slope, c.depthDb);
        holdStage(target, c.holdLength, held, holdLeft);
        reduction = ballistics(reduction, held, c.attackCoefficient, c.releaseCoefficient);

        // 9-10. Cut: the bell follows the reduction on the grid.
        if (full && !zoneSettled) {
            zoneFrequency = c.smooth(zoneFrequency, c.zoneFrequencyTarget);
            zoneWidth = c.smooth(zoneWidth, c.zoneWidthTarget);
        }
        if (onGrid && fCutCoefficients.setBell(zoneFrequency, zoneWidth, -reduction, e.sampleRate, e.cutLeft,
                                               e.cutRight))
            cutPair.takeCoefficients(e.cutLeft);

        // 11-13. Output-stage smoothers, full-band gain, both channels.
        if (full && !outputStageSettled) {
            mix = c.smooth(mix, c.mixTarget);
            outputGain = c.smooth(outputGain, c.outputGainTarget);
            normal = c.smooth(normal, c.normalTarget);
            keyListen = c.smooth(keyListen, c.keyListenTarget);
            difference = c.smooth(difference, c.differenceTarget);
            fullBand = c.smooth(fullBand, c.fullBandTarget);
        }
        const StereoSample y = cutPair.processBell(x);
        StereoSample p;
        if constexpr (blend == CutBlend::Bell) {
            p = y;
        } else {
            // G matters only while the full band is faded in at all.
            const float reductionSingle = static_cast<float>(reduction);
            if (reductionSingle != lastReductionDb && (blend == CutBlend::FullBand || fullBand[0] != 0.0)) {
                lastGain = fullBandGain(reductionSingle);
                lastReductionDb = reductionSingle;
            }
            const double G = lastGain;
            p = blend == CutBlend::FullBand ? y + (x * G - y) : y + fullBand * (x * G - y);
        }
        StereoSample out;
        if constexpr (full)
            out = outputGain * (normal * (x + mix * (p - x)) + keyListen * detector + difference * (x - p));
        else
            out = outputGain * (x + mix * (p - x));
        const StereoMask finite = stereoFinite(out);
        if (!bothLanes(finite)) {
            // The sample loses its processing and that channel's cut starts clean.
            out = finite ? out : x;
            cutPair.clearLanes(finite);
        }
        const StereoFloat outSingle = toSingle(out);
        fOutLeft[first + j] = outSingle[0];
        fOutRight[first + j] = outSingle[1];

        // 14. Meter maxima.
        inputPeaks = quadMax(inputPeaks, quadAbs(in.quad));
        outMax = stereoMax(outMax, stereoAbs(out));
        reductionMax = std::max(reductionMax, reduction);
    }

    DuckingEngine& e;
    CoefficientCache& fKeyCoefficients;
    CoefficientCache& fCutCoefficients;
    const BlockConstants c; // a copy: the output stores cannot touch it
    const InputReader fInput;
    float* const fOutLeft;
    float* const fOutRight;

    double envelope, reduction, held, holdLeft;
    double keyFrequency, keyWidth, zoneFrequency, zoneWidth;
    // The output stage's smoothers scale both channels: kept in both lanes.
    StereoSample mix, outputGain, normal, keyListen, difference, fullBand;
    // Each pair of sections shares its coefficients: both run in one vector.
    BandPair keyPair, cutPair;
    bool keyBandSettled, zoneSettled, outputStageSettled;

    // Input peaks are taken on the samples as read; the detector gain scales
    // the sidechain's peak at the end (rounding keeps the order of magnitudes).
    InputQuad inputPeaks{};
    StereoSample outMax{};
    double reductionMax = 0.0;
    float lastReductionDb = 0.0f; // the full-band gain is reused while this is unchanged
    float lastGain = 1.0f;        // full-band gain of lastReductionDb
};

} // namespace tavelin
