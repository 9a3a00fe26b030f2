// Remembers the inputs of the last coefficient set of a filter pair, so a set
// is recomputed on the grid only when its inputs changed. The glides settle on
// exact fixed points and the reduction rests at 0 or at its target, so most
// grid frames reuse the previous set; the result is the same either way.
#pragma once

#include <limits>

#include "BandFilter.hpp"

namespace tavelin {

class CoefficientCache {
public:
    // Band-pass pair: both sections set for these inputs.
    void setBandPass(double centreHz, double widthOctaves, double sampleRate, BandFilter& left,
                     BandFilter& right) noexcept
    {
        if (!updateShape(centreHz, widthOctaves, sampleRate))
            return;
        left.setBandPass(fShape);
        right.copyCoefficientsFrom(left);
    }

    // Bell pair: both sections set for these inputs.
    void setBell(double centreHz, double widthOctaves, double gainDb, double sampleRate, BandFilter& left,
                 BandFilter& right) noexcept
    {
        if (!updateShape(centreHz, widthOctaves, sampleRate) && gainDb == fGainDb)
            return;
        left.setBell(fShape, gainDb);
        right.copyCoefficientsFrom(left);
        fGainDb = gainDb;
    }

private:
    // True when the inputs differ from the last ones, which then make the shape.
    bool updateShape(double centreHz, double widthOctaves, double sampleRate) noexcept
    {
        if (centreHz == fCentreHz && widthOctaves == fWidthOctaves && sampleRate == fSampleRate)
            return false;
        fShape = bandShape(centreHz, widthOctaves, sampleRate);
        fCentreHz = centreHz;
        fWidthOctaves = widthOctaves;
        fSampleRate = sampleRate;
        return true;
    }

    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN(); // matches nothing
    double fCentreHz = kNone;
    double fWidthOctaves = kNone;
    double fSampleRate = kNone;
    double fGainDb = kNone;
    BandShape fShape{0.0, 1.0};
};

} // namespace tavelin
