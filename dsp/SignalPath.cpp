// The signal path of one block: a sub-block at a time through the stages, in
// the order of the signal (see SubBlock.hpp for how the sub-blocks overlap).
#include "SignalPath.hpp"

#include <algorithm>

#include "CutCoefficients.hpp"
#include "CutFilter.hpp"
#include "DetectorFilter.hpp"
#include "DetectorLevel.hpp"
#include "DuckingEngine.hpp"
#include "GainComputer.hpp"
#include "Meters.hpp"
#include "OutputStage.hpp"
#include "SanitisedInputs.hpp"
#include "SubBlock.hpp"

namespace tavelin {
inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

// Each stage holds its part of the running state for the block and hands it
// back at the end.
void runSignalPath(DuckingEngine& e, const float* const* inputs, const BlockConstants& c,
                   float* const* outputs, uint32_t frames, BlockMeters& maxima) noexcept
{
    const InputChannels in(inputs, c.keyFromTrack);
    DetectorFilter detector(e.keyLeft, e.keyRight, e.keyCoefficients, c);
    DetectorLevel level(e.envelope, c);
    GainComputer gain(e.heldDb, e.holdSamples, e.reductionDb, c);
    CutCoefficients cutCoefficients(e.cutLeft, e.cutRight, e.cutCoefficients, c, e.sampleRate);
    CutFilter cut(e.cutLeft, e.cutRight);
    OutputGlides glides(e, c);
    const bool normalPathOnly = hearsNormalPathOnly(e, c);

    const auto detect = [&](SubBlock& s, uint32_t i) {
        s.detector[i] = detector.step(s.key[i]);
        s.level[i] = level.step(s.detector[i]);
    };
    const auto compute = [&](SubBlock& s, uint32_t i) { s.reduction[i] = gain.step(s.target[i]); };
    const auto cutFrame = [&](SubBlock& s, uint32_t i) { s.bell[i] = cut.step(s.main[i]); };

    SubBlockPipeline pipeline(frames, e.sampleCounter);
    if (c.fullBandOut)
        pipeline.setFullBandGains(1.0f);
    while (pipeline.advance()) {
        SubBlock* const detecting = pipeline.detecting;
        SubBlock* const computing = pipeline.computing;
        SubBlock* const cutting = pipeline.cutting;
        if (detecting != nullptr) {
            readInputs(in, c.keyGain, *detecting, maxima);
            detector.startSubBlock(*detecting, e.keyFrequencySmooth, e.keyWidthSmooth, e.sampleRate);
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
                cutCoefficients.setBell(*computing, e.zoneFrequencySmooth, e.zoneWidthSmooth);
            if (computing->onGrid)
                cut.takeCoefficients(bell);
            cutCoefficients.setFullBandGains(*computing);
        }
    }

    detector.finish();
    e.envelope = level.envelope();
    e.heldDb = gain.heldDb();
    e.holdSamples = gain.holdSamples();
    e.reductionDb = gain.reductionDb();
    maxima.reductionPeak = gain.peak();
    cut.finish();
    glides.storeInto(e);
}

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
