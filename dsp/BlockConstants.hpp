// Everything one block needs that depends only on the settings and the sample
// rate, computed once at the start of the block.
#pragma once

#include <cstdint>

#include "EngineTypes.hpp"

namespace tavelin {

enum ListeningMode : uint32_t { kListenNormal = 0, kListenDetector, kListenDifference };

struct BlockConstants {
    // 10 ms one-pole smoother: s = s*smoothKeep + target*smoothTake.
    double smoothKeep;
    double smoothTake;
    double envelopeRelease; // 15 ms envelope fall per sample

    bool active; // not bypassed
    ListeningMode listening;
    bool keyFromTrack; // detector pair is the main input, not the sidechain
    bool keyFiltered;  // detector is band-passed

    double keyGain;             // linear, from a single-precision conversion
    double keyFrequencyTarget;  // Hz
    double keyWidthTarget;      // octaves
    double zoneFrequencyTarget; // Hz
    double zoneWidthTarget;     // octaves

    // Gain computer.
    float thresholdDb;
    double slope;      // 1 - 1/ratio
    double depthDb;    // largest reduction, dB of cut
    double holdLength; // samples, not rounded
    double attackCoefficient;
    double releaseCoefficient;
    // Detector envelopes (single precision) at or below `kneeStart` give no
    // reduction, at or above `fullDepth` the full depth: the level in dB is
    // needed only in between. Each bound keeps 0.01 dB clear of the curve.
    float kneeStart;
    float fullDepth;

    // Smoother targets of the output stage.
    double mixTarget;        // 0 ... 1
    double outputGainTarget; // linear, from a single-precision conversion
    double normalTarget;
    double keyListenTarget;
    double differenceTarget;
    double fullBandTarget; // 0 bell, 1 full band

    // T is double, or a vector of doubles with the same value in every lane.
    template <typename T> T smooth(T current, double target) const noexcept
    {
        return current * smoothKeep + target * smoothTake;
    }

    // A smoother on its fixed point stays there for the whole block, so its
    // step can be left out without changing a bit.
    bool settled(double current, double target) const noexcept { return smooth(current, target) == current; }
};

BlockConstants makeBlockConstants(const EngineSettings& settings, double sampleRate) noexcept;

// Detector band target: the zone when linked, the detector's own band otherwise.
double keyFrequencyTarget(const EngineSettings& settings) noexcept;
double keyWidthTarget(const EngineSettings& settings) noexcept;

} // namespace tavelin
