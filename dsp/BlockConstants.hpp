// Everything one block needs that depends only on the settings and the sample
// rate, computed once at the start of the block.
#pragma once

#include <cstdint>
#include <cstring>

#include "EngineTypes.hpp"

namespace tavelin {

struct BlockConstants {
    double glideKeep, glideTake; // 10 ms glide: s = s keep + target take
    double envelopeRelease;      // 15 ms envelope fall per sample

    bool active;       // not bypassed
    bool keyFromTrack; // detector pair is the main input, not the sidechain
    bool keyFiltered;  // detector is band-passed
    double keyGain;    // linear, from a single-precision conversion

    double keyFrequencyTarget, keyWidthTarget;   // Hz, octaves
    double zoneFrequencyTarget, zoneWidthTarget; // Hz, octaves

    float thresholdDb;
    double slope;                                 // 1 - 1/ratio
    double depthDb;                               // largest reduction, dB of cut
    double holdLength;                            // samples, not rounded
    double attackCoefficient, releaseCoefficient; // share of the reduction kept per sample
    double attackTake, releaseTake;               // 1 - those
    // Levels (single precision, floored) at or below kneeStartLevel give no
    // reduction, at or above fullDepthLevel the full depth: each bound keeps
    // 0.01 dB clear of the curve, far beyond the error of the level in dB.
    float kneeStartLevel, fullDepthLevel;

    // Glide targets of the output stage.
    double mixTarget;        // 0 ... 1
    double outputGainTarget; // linear, from a single-precision conversion
    double normalTarget, keyListenTarget, differenceTarget;
    double fullBandTarget; // 0 bell, 1 full band
    bool fullBandOut;      // the full-band weight is exactly 0 for the whole block (set per block)

    double glide(double current, double target) const noexcept
    {
        return current * glideKeep + target * glideTake;
    }

    // A glide on its fixed point stays there for the whole block.
    bool settled(double current, double target) const noexcept { return glide(current, target) == current; }

    // The value after `frames` more frames of its glide.
    double glideFrames(double value, double target, uint32_t frames) const noexcept
    {
        if (settled(value, target))
            return value;
        for (uint32_t i = 0; i < frames; ++i)
            value = glide(value, target);
        return value;
    }
};

BlockConstants makeBlockConstants(const EngineSettings& settings, double sampleRate) noexcept;

// The constants of the last settings and rate asked for: hosts mostly change
// nothing from one block to the next, and the constants take a dozen calls of
// exp and pow.
class BlockConstantsCache {
public:
    const BlockConstants& constants(const EngineSettings& settings, double sampleRate) noexcept
    {
        if (std::memcmp(&settings, &fSettings, sizeof settings) != 0 || sampleRate != fSampleRate) {
            fConstants = makeBlockConstants(settings, sampleRate);
            fSettings = settings;
            fSampleRate = sampleRate;
        }
        return fConstants;
    }

private:
    BlockConstants fConstants{};
    EngineSettings fSettings{};
    double fSampleRate = 0.0; // matches no validated rate
};

// Detector band target: the zone when linked, the detector's own band otherwise.
double keyFrequencyTarget(const EngineSettings& settings) noexcept;
double keyWidthTarget(const EngineSettings& settings) noexcept;

} // namespace tavelin
