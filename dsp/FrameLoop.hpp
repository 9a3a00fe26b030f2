// The engine's sample loop for one block. Frames run in stretches without a
// call, on a copy of the running state that lives in registers; the rare frame
// whose value only the C library can settle is handed back untouched and
// processed on its own. The loop is built in a few variants, each leaving out
// work that the block's fixed facts make redundant; every variant gives the
// bits the full formulas give.
#pragma once

#include <algorithm>
#include <limits>
#include <type_traits>

#include "BandFilter.hpp"
#include "BellAmplitude.hpp"
#include "BlockConstants.hpp"
#include "CoefficientCache.hpp"
#include "Decibels.hpp"
#include "DuckingEngine.hpp"
#include "FilterQuad.hpp"
#include "FullBandGain.hpp"
#include "GainComputer.hpp"
#include "InputSamples.hpp"
#include "LoopState.hpp"
#include "RunSamples.hpp"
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

// Whether a frame may call the C library for the rare values its inline
// forms cannot settle. A loop with no call in it keeps its state in registers,
// so frames run without calls and hand a frame that needs one back untouched.
enum class LibraryCalls { Avoided, Allowed };

class FrameLoop {
public:
    TAVELIN_INLINE FrameLoop(DuckingEngine& engine, CoefficientCache& keyCoefficients,
                             CoefficientCache& cutCoefficients, const BlockConstants& block,
                             const float* const* inputs, float* const* outputs) noexcept
        : e(engine), fKeyCoefficients(keyCoefficients), fCutCoefficients(cutCoefficients), c(block),
          fInput(inputs, block.keyFromTrack), fOutLeft(outputs[0]),
          fOutRight(outputs[1]), fState{engine.envelope,
                                        engine.reductionDb,
                                        engine.heldDb,
                                        engine.holdSamples,
                                        engine.keyFrequencySmooth,
                                        engine.keyWidthSmooth,
                                        engine.zoneFrequencySmooth,
                                        engine.zoneWidthSmooth,
                                        splat(engine.mixSmooth),
                                        splat(engine.outputGainSmooth),
                                        splat(engine.normalWeight),
                                        splat(engine.keyListenWeight),
                                        splat(engine.differenceWeight),
                                        splat(engine.fullBandWeight),
                                        FilterQuad(engine.keyLeft, engine.keyRight, engine.cutLeft,
                                                   engine.cutRight),
                                        InputQuad{},
                                        StereoSample{},
                                        0.0,
                                        0.0f,
                                        1.0f}
    {
        const LoopState& s = fState;
        keyBandSettled =
            c.settled(s.keyFrequency, c.keyFrequencyTarget) && c.settled(s.keyWidth, c.keyWidthTarget);
        zoneSettled =
            c.settled(s.zoneFrequency, c.zoneFrequencyTarget) && c.settled(s.zoneWidth, c.zoneWidthTarget);
        outputStageSettled =
            c.settled(s.mix[0], c.mixTarget) && c.settled(s.outputGain[0], c.outputGainTarget) &&
            c.settled(s.normal[0], c.normalTarget) && c.settled(s.keyListen[0], c.keyListenTarget) &&
            c.settled(s.difference[0], c.differenceTarget) && c.settled(s.fullBand[0], c.fullBandTarget);
    }

    // Processes the block in the leanest variant its fixed facts allow.
    TAVELIN_INLINE void run(uint32_t frames) noexcept
    {
        const LoopState& s = fState;
        const bool normalOnly = keyBandSettled && zoneSettled && outputStageSettled && s.normal[0] == 1.0 &&
                                s.keyListen[0] == 0.0 && s.difference[0] == 0.0 && s.mix[0] > 0.0;
        if (!normalOnly)
            runFrames<OutputStage::Full, CutBlend::Crossfade>(frames);
        else if (s.fullBand[0] == 0.0)
            runFrames<OutputStage::Normal, CutBlend::Bell>(frames);
        else if (s.fullBand[0] == 1.0)
            runFrames<OutputStage::Normal, CutBlend::FullBand>(frames);
        else
            runFrames<OutputStage::Normal, CutBlend::Crossfade>(frames);
    }

    // Writes the running state back and the meters of the block.
    TAVELIN_INLINE void finish(uint32_t frames) noexcept
    {
        const LoopState& s = fState;
        e.envelope = s.envelope;
        e.reductionDb = s.reduction;
        e.heldDb = s.held;
        e.holdSamples = s.holdLeft;
        e.keyFrequencySmooth = s.keyFrequency;
        e.keyWidthSmooth = s.keyWidth;
        e.zoneFrequencySmooth = s.zoneFrequency;
        e.zoneWidthSmooth = s.zoneWidth;
        e.mixSmooth = s.mix[0];
        e.outputGainSmooth = s.outputGain[0];
        e.normalWeight = s.normal[0];
        e.keyListenWeight = s.keyListen[0];
        e.differenceWeight = s.difference[0];
        e.fullBandWeight = s.fullBand[0];
        s.filters.storeStates(e.keyLeft, e.keyRight, e.cutLeft, e.cutRight);

        e.sampleCounter += frames;
        const InputQuad peaks = quadMax(s.inputPeaks, fRunPeaks.reduced());
        const double inMax = std::max(peaks[kMainLeft], peaks[kMainRight]);
        const double keyInMax = std::max(peaks[kSideLeft], peaks[kSideRight]);
        e.meters.in_peak = amplitudeToDb(inMax);
        e.meters.out_peak = amplitudeToDb(std::max(s.outMax[0], s.outMax[1]));
        e.meters.key_peak = amplitudeToDb(keyInMax * c.keyGain);
        e.meters.reduction = c.active ? static_cast<float>(s.reductionMax) : 0.0f;
    }

private:
    static constexpr uint32_t kGrid = DuckingEngine::kCoefficientGrid;
    static_assert(kGrid <= InputReader::kInputRun, "an input run covers a grid interval");

    // Results of steps 5 to 8, before they are written.
    struct GainSteps {
        double envelope, held, holdLeft, reduction;
    };

    // The full-band gain G and the reduction it was computed for (reused
    // while the single-precision reduction stays the same).
    struct FullBandGain {
        float gain, reductionDb;
    };

    // A run whose detector half is done and whose cut half is not.
    struct LaggedRun {
        RunSamples samples;
        float gains[kGrid];    // the full-band gain of each frame
        uint32_t gainsInDoubt; // frames whose gains[] still holds the reduction, for the library
    };

    // The bell set on a run's grid frame, waiting for the cut to reach the run.
    struct PendingBell {
        BandFilter bell;
        double gainDb;
        bool waiting = false;
        bool inDoubt = false; // A for gainDb is the library's to settle
    };

    // The block in stretches of frames without calls; a frame that needs the
    // library is then processed on its own.
    template <OutputStage stage, CutBlend blend> TAVELIN_INLINE void runFrames(uint32_t frames) noexcept
    {
        for (uint32_t next = runWithoutCalls<stage, blend>(0, frames); next < frames;) {
            const InputFrame in = fInput.run(next).frame(0);
            fState.inputPeaks = quadMax(fState.inputPeaks, quadAbs(in.quad));
            if ((e.sampleCounter + next) % kGrid == 0)
                frame<stage, blend, LibraryCalls::Allowed, true>(fState, in, next);
            else
                frame<stage, blend, LibraryCalls::Allowed, false>(fState, in, next);
            next = runWithoutCalls<stage, blend>(next + 1, frames);
        }
    }

    // Frames from `from` on, in runs between grid frames (only a run's first
    // frame can be on the grid), on a copy of the state that lives in
    // registers. Returns the first frame not processed: `frames`, or one that
    // needs the library.
    template <OutputStage stage, CutBlend blend>
    TAVELIN_INLINE uint32_t runWithoutCalls(uint32_t from, uint32_t frames) noexcept
    {
        LoopState s = fState;
        uint32_t first = from;
        while (first < frames) {
            const uint32_t phase = (e.sampleCounter + first) % kGrid;
            if constexpr (stage == OutputStage::Normal && blend != CutBlend::Crossfade) {
                const uint32_t runs = (frames - first) / kGrid;
                if (phase == 0 && runs >= 2) {
                    const uint32_t j = runLagged<blend>(s, first, runs);
                    first += j;
                    if (j < runs * kGrid)
                        break;
                    continue;
                }
            }
            const uint32_t count = std::min(frames - first, kGrid - phase);
            const InputReader::Run input = fInput.run(first);
            uint32_t j;
            if (count == RunSamples::kFrames) {
                // A full run (grid to grid) reads its inputs in one pass. Peaks
                // are maxima: frames read again after a hand-back change nothing.
                RunSamples samples;
                samples.read(input, fRunPeaks);
                j = runOf<stage, blend>(s, samples, first, count, phase == 0);
            } else {
                j = runOf<stage, blend>(s, input, first, count, phase == 0);
            }
            first += j;
            if (j < count)
                break;
        }
        fState = s;
        return first;
    }

    // The frames of one run from `source` (RunSamples, or an InputReader::Run
    // read frame by frame). Returns how many went ahead.
    template <OutputStage stage, CutBlend blend, typename Source>
    TAVELIN_INLINE uint32_t runOf(LoopState& s, const Source& source, uint32_t first, uint32_t count,
                                  bool startsOnGrid) noexcept
    {
        constexpr bool readByFrame = std::is_same_v<Source, InputReader::Run>;
        uint32_t j = 0;
        if (startsOnGrid) {
            const InputFrame in = source.frame(0);
            if (!frame<stage, blend, LibraryCalls::Avoided, true>(s, in, first))
                return 0;
            if constexpr (readByFrame)
                s.inputPeaks = quadMax(s.inputPeaks, quadAbs(in.quad));
            j = 1;
        }
        for (; j < count; ++j) {
            const InputFrame in = source.frame(j);
            if (!frame<stage, blend, LibraryCalls::Avoided, false>(s, in, first + j))
                break;
            if constexpr (readByFrame)
                s.inputPeaks = quadMax(s.inputPeaks, quadAbs(in.quad));
        }
        return j;
    }

    // One frame, steps 1 to 14 in order; the input peaks are the caller's.
    // Steps 1 to 11 only compute: the state is written once nothing can hand
    // the frame back. Without library calls, a frame that needs one returns
    // false before that.
    template <OutputStage stage, CutBlend blend, LibraryCalls calls, bool onGrid>
    TAVELIN_INLINE bool frame(LoopState& s, const InputFrame& in, uint32_t index) noexcept
    {
        constexpr bool full = stage == OutputStage::Full;
        constexpr bool callsAvoided = calls == LibraryCalls::Avoided;

        // 1. Inputs, all four read (by the caller) before either output of this
        // frame is written.
        const StereoSample x = in.main;
        const StereoSample key = in.side * c.keyGain; // the main pair again when keyed by the track

        // 2-4. Detector band.
        double keyFrequency = s.keyFrequency, keyWidth = s.keyWidth;
        if (full && !keyBandSettled) {
            keyFrequency = c.smooth(keyFrequency, c.keyFrequencyTarget);
            keyWidth = c.smooth(keyWidth, c.keyWidthTarget);
        }
        if constexpr (onGrid) {
            if (callsAvoided && !fKeyCoefficients.holdsShape(keyFrequency, keyWidth, e.sampleRate))
                return false;
            if (!callsAvoided &&
                fKeyCoefficients.setBandPass(keyFrequency, keyWidth, e.sampleRate, e.keyLeft, e.keyRight))
                s.filters.takeKeyCoefficients(e.keyLeft);
        }
        // Off the grid the cut ticks here too, with the same result as at step 12.
        QuadSample ic1 = s.filters.ic1, ic2 = s.filters.ic2;
        StereoSample keyBand, cutBand;
        if constexpr (onGrid)
            keyBand = tickKey(key, ic1, ic2, s.filters);
        else
            tickBoth(key, x, ic1, ic2, s.filters, keyBand, cutBand);
        const StereoSample detector = detectorSignal(key, keyBand, s.filters);

        // 5-8. Envelope, gain computer, hold and ballistics.
        GainSteps g;
        if (!gainSteps<calls>(s, detector, g))
            return false;

        // 9-10. Cut: the bell follows the reduction on the grid.
        double zoneFrequency = s.zoneFrequency, zoneWidth = s.zoneWidth;
        if (full && !zoneSettled) {
            zoneFrequency = c.smooth(zoneFrequency, c.zoneFrequencyTarget);
            zoneWidth = c.smooth(zoneWidth, c.zoneWidthTarget);
        }
        BandFilter bell;
        bool bellChanged = false;
        if constexpr (onGrid) {
            if (callsAvoided) {
                const GridBell found = gridBellInline(zoneFrequency, zoneWidth, g.reduction, bell);
                if (found == GridBell::ShapeMoved || found == GridBell::AmplitudeInDoubt)
                    return false;
                bellChanged = found == GridBell::Set;
            } else if (fCutCoefficients.setBell(zoneFrequency, zoneWidth, -g.reduction, e.sampleRate,
                                                e.cutLeft, e.cutRight)) {
                s.filters.takeCutCoefficients(e.cutLeft);
            }
        }

        // 11. Output-stage smoothers and the full-band gain.
        StereoSample mix = s.mix, outputGain = s.outputGain, normal = s.normal, keyListen = s.keyListen,
                     difference = s.difference, fullBand = s.fullBand;
        if (full && !outputStageSettled) {
            mix = c.smooth(mix, c.mixTarget);
            outputGain = c.smooth(outputGain, c.outputGainTarget);
            normal = c.smooth(normal, c.normalTarget);
            keyListen = c.smooth(keyListen, c.keyListenTarget);
            difference = c.smooth(difference, c.differenceTarget);
            fullBand = c.smooth(fullBand, c.fullBandTarget);
        }
        FullBandGain gain{s.lastGain, s.lastReductionDb};
        if (!fullBandGainStep<blend, calls>(g.reduction, fullBand, gain))
            return false;

        // The frame goes ahead: its state is written.
        s.keyFrequency = keyFrequency;
        s.keyWidth = keyWidth;
        s.filters.ic1 = ic1;
        s.filters.ic2 = ic2;
        takeGainSteps(s, g, gain);
        s.zoneFrequency = zoneFrequency;
        s.zoneWidth = zoneWidth;
        s.mix = mix;
        s.outputGain = outputGain;
        s.normal = normal;
        s.keyListen = keyListen;
        s.difference = difference;
        s.fullBand = fullBand;
        if (bellChanged) {
            fCutCoefficients.storeBell(-g.reduction, bell, e.cutLeft, e.cutRight);
            s.filters.takeCutCoefficients(bell);
        }

        // 12-14. Both channels.
        if constexpr (onGrid)
            cutBand = tickCut(x, s.filters);
        output<stage, blend>(s, x, cutBand, detector, gain.gain, index);
        return true;
    }

    // Full runs with the cut one run behind the detector: the detector's band-
    // pass for frame n ticks alongside the cut's bell for frame n - 16. The cut
    // of a run needs the bell set on the run's grid frame, and the output of a
    // frame needs its reduction; both are then known a run ahead, so neither
    // long computation holds up the frames after it. Each chain sees its own
    // frames in order, so every bit is the same as frame by frame. Returns the
    // frames processed: all the runs', or up to the first that needs the
    // library, with both chains brought level there.
    template <CutBlend blend>
    TAVELIN_INLINE uint32_t runLagged(LoopState& s, uint32_t first, uint32_t runs) noexcept
    {
        static_assert(RunSamples::kFrames == kGrid, "a lagged run is one grid interval");
        LaggedRun lagged[2];
        PendingBell pending;

        lagged[0].samples.read(fInput.run(first), fRunPeaks);
        uint32_t j = detectRun<blend, false>(s, lagged[0], lagged[0], first, pending);
        uint32_t k = 0;
        for (; j == kGrid && ++k < runs;) {
            const uint32_t runFirst = first + k * kGrid;
            LaggedRun& now = lagged[k & 1];
            LaggedRun& behind = lagged[(k - 1) & 1];
            now.samples.read(fInput.run(runFirst), fRunPeaks);
            settle(behind, pending, s.filters);
            j = detectRun<blend, true>(s, now, behind, runFirst, pending);
            if (j < kGrid)
                cutRun<blend>(s, behind, runFirst - kGrid, j, kGrid);
        }
        // The cut catches up with the detector.
        k = std::min(k, runs - 1);
        settle(lagged[k & 1], pending, s.filters);
        cutRun<blend>(s, lagged[k & 1], first + k * kGrid, 0, j);
        return k * kGrid + j;
    }

    // Before the cut reaches a run: the library settles what the detector left
    // in doubt, and the cut takes the run's bell.
    TAVELIN_INLINE void settle(LaggedRun& run, PendingBell& pending, FilterQuad& filters) noexcept
    {
        if (__builtin_expect(run.gainsInDoubt != 0, 0))
            settleGains(run);
        if (pending.waiting) {
            if (__builtin_expect(pending.inDoubt, 0))
                settleBell(pending);
            fCutCoefficients.storeBell(pending.gainDb, pending.bell, e.cutLeft, e.cutRight);
            filters.takeCutCoefficients(pending.bell);
            pending.waiting = false;
        }
    }

    __attribute__((noinline, cold)) static void settleGains(LaggedRun& run) noexcept
    {
        for (uint32_t frames = run.gainsInDoubt; frames != 0; frames &= frames - 1) {
            float& gain = run.gains[__builtin_ctz(frames)];
            gain = fullBandGain(gain);
        }
        run.gainsInDoubt = 0;
    }

    __attribute__((noinline, cold)) void settleBell(PendingBell& pending) const noexcept
    {
        pending.bell.setBellAmplitude(fCutCoefficients.heldShape(), bellAmplitudeLibrary(pending.gainDb));
        pending.inDoubt = false;
    }

    // The detector's half of a run's frames (steps 1 to 11), with the cut of
    // the run behind alongside when `withCut`. Returns how many went ahead.
    template <CutBlend blend, bool withCut>
    TAVELIN_INLINE uint32_t detectRun(LoopState& s, LaggedRun& now, const LaggedRun& behind, uint32_t runFirst,
                                      PendingBell& pending) noexcept
    {
        now.gainsInDoubt = 0;
        if (!detectFrame<blend, withCut, true>(s, now, behind, runFirst, 0, pending))
            return 0;
        for (uint32_t j = 1; j < kGrid; ++j)
            if (!detectFrame<blend, withCut, false>(s, now, behind, runFirst, j, pending))
                return j;
        return kGrid;
    }

    // Only the level in dB or a moved shape hands a frame back here: a gain
    // or bell in doubt waits for the library until the cut needs it.
    template <CutBlend blend, bool withCut, bool onGrid>
    TAVELIN_INLINE bool detectFrame(LoopState& s, LaggedRun& now, const LaggedRun& behind, uint32_t runFirst,
                                    uint32_t j, PendingBell& pending) noexcept
    {
        constexpr LibraryCalls calls = LibraryCalls::Avoided;
        const StereoSample key = now.samples.side[j] * c.keyGain;
        if (onGrid && !fKeyCoefficients.holdsShape(s.keyFrequency, s.keyWidth, e.sampleRate))
            return false;
        QuadSample ic1 = s.filters.ic1, ic2 = s.filters.ic2;
        StereoSample x{}, keyBand, cutBand;
        if constexpr (withCut) {
            x = behind.samples.main[j];
            tickBoth(key, x, ic1, ic2, s.filters, keyBand, cutBand);
        } else {
            keyBand = tickKey(key, ic1, ic2, s.filters);
        }

        GainSteps g;
        if (!gainSteps<calls>(s, detectorSignal(key, keyBand, s.filters), g))
            return false;
        if constexpr (onGrid) {
            const GridBell found = gridBellInline(s.zoneFrequency, s.zoneWidth, g.reduction, pending.bell);
            if (found == GridBell::ShapeMoved)
                return false;
            if (found != GridBell::Unchanged) {
                pending.gainDb = -g.reduction;
                pending.waiting = true;
                pending.inDoubt = found == GridBell::AmplitudeInDoubt;
            }
        }
        FullBandGain gain{s.lastGain, s.lastReductionDb};
        if (!fullBandGainStep<blend, calls>(g.reduction, s.fullBand, gain)) {
            // The reduction waits in the gain's place; the next frame tries afresh.
            now.gainsInDoubt |= 1u << j;
            gain = {static_cast<float>(g.reduction), std::numeric_limits<float>::quiet_NaN()};
        }

        s.filters.ic1 = ic1;
        s.filters.ic2 = ic2;
        takeGainSteps(s, g, gain);
        now.gains[j] = gain.gain;
        if constexpr (withCut)
            output<OutputStage::Normal, blend>(s, x, cutBand, StereoSample{}, behind.gains[j],
                                               runFirst - kGrid + j);
        return true;
    }

    // The cut's half (steps 12 to 14) of frames [from, to) of a run.
    template <CutBlend blend>
    TAVELIN_INLINE void cutRun(LoopState& s, const LaggedRun& run, uint32_t runFirst, uint32_t from,
                               uint32_t to) noexcept
    {
        for (uint32_t j = from; j < to; ++j) {
            const StereoSample x = run.samples.main[j];
            output<OutputStage::Normal, blend>(s, x, tickCut(x, s.filters), StereoSample{}, run.gains[j],
                                               runFirst + j);
        }
    }

    // The detector pair alone (on the grid its coefficients may just have changed).
    static TAVELIN_INLINE StereoSample tickKey(StereoSample key, QuadSample& ic1, QuadSample& ic2,
                                               const FilterQuad& filters) noexcept
    {
        StereoSample keyIc1 = lowPair(ic1), keyIc2 = lowPair(ic2);
        const StereoSample band = BandFilter::tick(key, keyIc1, keyIc2, filters.key());
        ic1 = joinPairs(keyIc1, highPair(ic1));
        ic2 = joinPairs(keyIc2, highPair(ic2));
        return band;
    }

    // The cut pair alone, on the state in place.
    static TAVELIN_INLINE StereoSample tickCut(StereoSample x, FilterQuad& filters) noexcept
    {
        StereoSample cutIc1 = highPair(filters.ic1), cutIc2 = highPair(filters.ic2);
        const StereoSample band = BandFilter::tick(x, cutIc1, cutIc2, filters.cut());
        filters.ic1 = joinPairs(lowPair(filters.ic1), cutIc1);
        filters.ic2 = joinPairs(lowPair(filters.ic2), cutIc2);
        return band;
    }

    // Both pairs in one four-lane tick.
    static TAVELIN_INLINE void tickBoth(StereoSample key, StereoSample x, QuadSample& ic1, QuadSample& ic2,
                                        const FilterQuad& filters, StereoSample& keyBand,
                                        StereoSample& cutBand) noexcept
    {
        const QuadSample bands = BandFilter::tick(joinPairs(key, x), ic1, ic2, filters);
        keyBand = lowPair(bands);
        cutBand = highPair(bands);
    }

    TAVELIN_INLINE StereoSample detectorSignal(StereoSample key, StereoSample keyBand,
                                               const FilterQuad& filters) const noexcept
    {
        return c.keyFiltered ? BandFilter::bandPassOutput(keyBand, filters.keyK) : key;
    }

    // Steps 5 to 8 on the detector signal, nothing written. Without calls,
    // false where the level in dB needs the library.
    template <LibraryCalls calls>
    TAVELIN_INLINE bool gainSteps(const LoopState& s, StereoSample detector, GainSteps& g) const noexcept
    {
        // 5. Stereo-linked peak envelope: instant attack, 15 ms release. A
        // select, not a branch: audio flips between the two all the time.
        const StereoSample detectorAbs = stereoAbs(detector);
        const double level = std::max(detectorAbs[0], detectorAbs[1]);
        const double released = (1.0 - c.envelopeRelease) * level + c.envelopeRelease * s.envelope;
        g.envelope = s.envelope < level ? level : released;

        // 6-8. Gain computer; the level in dB only where the curve bends.
        const float envelopeSingle = static_cast<float>(g.envelope);
        double target;
        if (envelopeSingle <= c.kneeStart) {
            target = 0.0;
        } else if (envelopeSingle >= c.fullDepth) {
            target = c.depthDb;
        } else {
            float levelDb;
            if (calls == LibraryCalls::Allowed)
                levelDb = amplitudeToDb(g.envelope);
            else if (!amplitudeToDbInline(g.envelope, levelDb))
                return false;
            target = staticReductionDb(levelDb - c.thresholdDb, c.slope, c.depthDb);
        }
        g.held = s.held;
        g.holdLeft = s.holdLeft;
        holdStage(target, c.holdLength, g.held, g.holdLeft);
        g.reduction = ballistics(s.reduction, g.held, c.attackCoefficient, c.releaseCoefficient);
        return true;
    }

    // The gain computer's results and the full-band gain, into the state.
    static TAVELIN_INLINE void takeGainSteps(LoopState& s, const GainSteps& g, const FullBandGain& gain) noexcept
    {
        s.envelope = g.envelope;
        s.held = g.held;
        s.holdLeft = g.holdLeft;
        s.reduction = g.reduction;
        s.lastGain = gain.gain;
        s.lastReductionDb = gain.reductionDb;
        s.reductionMax = std::max(s.reductionMax, g.reduction);
    }

    // What a grid frame finds for the cut's bell without calls.
    enum class GridBell {
        ShapeMoved,       // only the full formulas can tell
        Unchanged,        // the set in place is this reduction's
        Set,              // `bell` holds this reduction's set
        AmplitudeInDoubt, // A for this reduction is the library's to tell
    };

    // The bell for a reduction on a grid frame: only the depth can have
    // changed while the shape holds.
    TAVELIN_INLINE GridBell gridBellInline(double zoneFrequency, double zoneWidth, double reduction,
                                           BandFilter& bell) const noexcept
    {
        if (!fCutCoefficients.holdsShape(zoneFrequency, zoneWidth, e.sampleRate))
            return GridBell::ShapeMoved;
        if (-reduction == fCutCoefficients.heldGainDb())
            return GridBell::Unchanged;
        double amplitude;
        if (!bellAmplitudeInline(-reduction, amplitude))
            return GridBell::AmplitudeInDoubt;
        bell.setBellAmplitude(fCutCoefficients.heldShape(), amplitude);
        return GridBell::Set;
    }

    // G for this frame's reduction, where it matters (while the full band is
    // faded in at all). Without calls, false where only the library can tell.
    template <CutBlend blend, LibraryCalls calls>
    static TAVELIN_INLINE bool fullBandGainStep(double reduction, StereoSample fullBand, FullBandGain& g) noexcept
    {
        if constexpr (blend != CutBlend::Bell) {
            const float reductionSingle = static_cast<float>(reduction);
            if (reductionSingle != g.reductionDb && (blend == CutBlend::FullBand || fullBand[0] != 0.0)) {
                if (calls == LibraryCalls::Allowed)
                    g.gain = fullBandGain(reductionSingle);
                else if (!fullBandGainInline(reductionSingle, g.gain))
                    return false;
                g.reductionDb = reductionSingle;
            }
        }
        return true;
    }

    // 13-14. The output of frame `index` from its input, the cut's band output
    // and its G; the non-finite guard; meter maxima.
    template <OutputStage stage, CutBlend blend>
    TAVELIN_INLINE void output(LoopState& s, StereoSample x, StereoSample cutBand, StereoSample detector,
                               float gain, uint32_t index) noexcept
    {
        const StereoSample y = BandFilter::bellOutput(x, cutBand, s.filters.cutM1);
        StereoSample p;
        if constexpr (blend == CutBlend::Bell)
            p = y;
        else if constexpr (blend == CutBlend::FullBand)
            p = y + (x * static_cast<double>(gain) - y);
        else
            p = y + s.fullBand * (x * static_cast<double>(gain) - y);
        StereoSample out;
        if constexpr (stage == OutputStage::Full)
            out = s.outputGain * (s.normal * (x + s.mix * (p - x)) + s.keyListen * detector +
                                  s.difference * (x - p));
        else
            out = s.outputGain * (x + s.mix * (p - x));
        const StereoMask finite = stereoFinite(out);
        if (!bothLanes(finite)) {
            // The sample loses its processing and that channel's cut starts clean.
            out = finite ? out : x;
            s.filters.ic1 =
                joinPairs(lowPair(s.filters.ic1), finite ? highPair(s.filters.ic1) : StereoSample{});
            s.filters.ic2 =
                joinPairs(lowPair(s.filters.ic2), finite ? highPair(s.filters.ic2) : StereoSample{});
        }
        const StereoFloat outSingle = toSingle(out);
        fOutLeft[index] = outSingle[0];
        fOutRight[index] = outSingle[1];
        s.outMax = stereoMax(s.outMax, stereoAbs(out));
    }

    DuckingEngine& e;
    CoefficientCache& fKeyCoefficients;
    CoefficientCache& fCutCoefficients;
    const BlockConstants c; // a copy: the output stores cannot touch it
    const InputReader fInput;
    float* const fOutLeft;
    float* const fOutRight;

    LoopState fState;   // between stretches without calls
    RunPeaks fRunPeaks; // input peaks of the runs read at once
    bool keyBandSettled, zoneSettled, outputStageSettled;
};

} // namespace tavelin
