// Detector level: the louder detector channel drives one peak envelope
// (instant attack, 15 ms release), rounded to single precision and floored at
// -90 dB for its reading in dB. Then GainComputer.hpp.
#pragma once

#include "BlockConstants.hpp"
#include "Decibels.hpp"
#include "SignalPathBuild.hpp"
#include "StereoSample.hpp"

namespace tavelin {
inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

class DetectorLevel {
public:
    DetectorLevel(double envelope, const BlockConstants& c) noexcept
        : fEnvelope(splat(envelope)), fKeep(splat(c.envelopeRelease)), fTake(splat(1.0 - c.envelopeRelease))
    {
    }

    // The floored level of the next frame, from its detector signal.
    float step(StereoSample detector) noexcept
    {
        // In lane 0: the larger magnitude, and the envelope; a select, not a
        // branch, as audio flips between attack and release all the time.
        const StereoSample m = magnitude(detector), other = swapped(m);
        const StereoSample level = m < other ? other : m;
        const StereoSample released = fTake * level + fKeep * fEnvelope;
        fEnvelope = fEnvelope < level ? level : released;
        return flooredLevel(fEnvelope[0]);
    }

    double envelope() const noexcept { return fEnvelope[0]; }

private:
    StereoSample fEnvelope; // linear, in both lanes
    const StereoSample fKeep, fTake;
};

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
