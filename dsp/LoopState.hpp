// The engine's running state as the sample loop carries it through a block.
#pragma once

#include "FilterQuad.hpp"
#include "InputSamples.hpp"
#include "StereoSample.hpp"

namespace tavelin {

// The engine's running state for the length of a block.
struct LoopState {
    double envelope, reduction, held, holdLeft;
    double keyFrequency, keyWidth, zoneFrequency, zoneWidth;
    // The output stage's smoothers scale both channels: kept in both lanes.
    StereoSample mix, outputGain, normal, keyListen, difference, fullBand;
    // The detector's band-pass pair and the cut's bell pair.
    FilterQuad filters;

    // Input peaks are taken on the samples as read; the detector gain scales
    // the sidechain's peak at the end (rounding keeps the order of magnitudes).
    InputQuad inputPeaks;
    StereoSample outMax;
    double reductionMax;
    float lastReductionDb; // the full-band gain is reused while this is unchanged
    float lastGain;        // full-band gain of lastReductionDb
};

} // namespace tavelin
