// The whole audio path: detector, gain computer, dynamic cut, listening paths,
// mix, output gain, bypass and meters. Owned by the plug-in; no framework code.
#pragma once

#include <cstdint>

#include "BandFilter.hpp"
#include "BlockConstants.hpp"
#include "CoefficientCache.hpp"
#include "EngineTypes.hpp"
#include "SignalPathBuild.hpp"

namespace tavelin {

struct BlockMeters;

class DuckingEngine {
public:
    DuckingEngine() noexcept; // runs the widest build of the signal path this processor can run

    // Runs `build` from now on, or the portable build where this processor
    // cannot run it. Every build gives the same bits.
    void useSignalPathBuild(SignalPathBuild build) noexcept;
    SignalPathBuild signalPathBuild() const noexcept { return fBuild; }

    // Validates the rate (finite and at least 8000 Hz, else 48000) and returns
    // every running state to its start. Reads settings as they stand.
    void reset(double sampleRate) noexcept;

    // inputs: main left, main right, sidechain left, sidechain right; the array
    // and each buffer may be null (read as silence). outputs: left, right, both
    // present, and may alias the main inputs. Writes meters, also for 0 frames.
    // Allocates nothing, locks nothing.
    void process(const float* const* inputs, float* const* outputs, uint32_t frames) noexcept;

    EngineSettings settings = defaultEngineSettings(); // written by the plug-in before each block
    double sampleRate = 48000.0;                       // Hz, validated
    double envelope = 0.0;                             // linear peak envelope of the detector
    double reductionDb = 0.0;                          // dB of cut, 0 ... depth
    double heldDb = 0.0;                               // dB, reduction target after the hold
    double holdSamples = 0.0;                          // samples left before heldDb may fall
    double mixSmooth = 0.0;                            // wet proportion, 0 ... 1
    double outputGainSmooth = 1.0;                     // linear
    double zoneFrequencySmooth = 0.0;                  // Hz
    double zoneWidthSmooth = 0.0;                      // octaves
    uint32_t sampleCounter = 0;                        // samples since the last reset, wrapping
    BandFilter cutLeft, cutRight;                      // bell on the main channels
    BandFilter keyLeft, keyRight;                      // band-pass on the detector channels
    MeterReadings meters;                              // readings of the last block
    double keyFrequencySmooth = 0.0;                   // Hz
    double keyWidthSmooth = 0.0;                       // octaves
    double normalWeight = 1.0;                         // weight of the normal listening path
    double keyListenWeight = 0.0;                      // weight of the detector listening path
    double differenceWeight = 0.0;                     // weight of the removed-difference path
    double fullBandWeight = 0.0;                       // 0 bell cut ... 1 full-band gain
    CoefficientCache keyCoefficients;                  // of keyLeft and keyRight
    CoefficientCache cutCoefficients;                  // of cutLeft and cutRight

private:
    void resetRunningState() noexcept;

    // A silent block on a settled engine, without the signal path (SilentBlock.cpp).
    bool silentAndSettled(const float* const* inputs, const BlockConstants& c,
                          uint32_t frames) const noexcept;
    void passSilence(const BlockConstants& c, float* const* outputs, uint32_t frames) noexcept;

    using SignalPath = void (*)(DuckingEngine&, const float* const*, const BlockConstants&, float* const*,
                                uint32_t, BlockMeters&) noexcept;
    SignalPathBuild fBuild;
    SignalPath fRunSignalPath;
    BlockConstantsCache fBlockConstants;
};

} // namespace tavelin
