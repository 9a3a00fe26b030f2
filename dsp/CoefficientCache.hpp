// Remembers the inputs of the last coefficient set of a filter pair, so a set
// is recomputed on the grid only when its inputs changed. The smoothers settle
// on exact fixed points and the reduction rests at 0 or at its target, so most
// grid frames reuse the previous set; the result is the same either way.
#pragma once

#include <limits>

#include "BandFilter.hpp"

namespace tavelin {

class CoefficientCache {
public:
    // The shape for these inputs, recomputed only when one of them changed.
    const BandShape& shape(double centreHz, double widthOctaves, double sampleRate) noexcept
    {
        if (centreHz != fCentreHz || widthOctaves != fWidthOctaves || sampleRate != fSampleRate) {
            fShape = bandShape(centreHz, widthOctaves, sampleRate);
            fCentreHz = centreHz;
            fWidthOctaves = widthOctaves;
            fSampleRate = sampleRate;
            fShapeChanged = true;
        }
        return fShape;
    }

    // True when the shape in place is that of these inputs: the test setBandPass
    // and setBell make, without changing anything.
    bool holdsShape(double centreHz, double widthOctaves, double sampleRate) const noexcept
    {
        return !fShapeChanged && centreHz == fCentreHz && widthOctaves == fWidthOctaves &&
               sampleRate == fSampleRate;
    }
    const BandShape& heldShape() const noexcept { return fShape; }
    double heldGainDb() const noexcept { return fGainDb; }

    // Bell pair, shape held: takes a set computed for gainDb elsewhere.
    void storeBell(double gainDb, const BandFilter& coefficients, BandFilter& left,
                   BandFilter& right) noexcept
    {
        left.copyCoefficientsFrom(coefficients);
        right.copyCoefficientsFrom(coefficients);
        fGainDb = gainDb;
    }

    // Band-pass pair: sets both sections when the shape changed. True when it did.
    bool setBandPass(double centreHz, double widthOctaves, double sampleRate, BandFilter& left,
                     BandFilter& right) noexcept
    {
        const BandShape& s = shape(centreHz, widthOctaves, sampleRate);
        if (!fShapeChanged)
            return false;
        left.setBandPass(s);
        right.copyCoefficientsFrom(left);
        fShapeChanged = false;
        return true;
    }

    // Bell pair: sets both sections when the shape or the gain changed. True when it did.
    bool setBell(double centreHz, double widthOctaves, double gainDb, double sampleRate, BandFilter& left,
                 BandFilter& right) noexcept
    {
        const BandShape& s = shape(centreHz, widthOctaves, sampleRate);
        if (!fShapeChanged && gainDb == fGainDb)
            return false;
        left.setBell(s, gainDb);
        right.copyCoefficientsFrom(left);
        fGainDb = gainDb;
        fShapeChanged = false;
        return true;
    }

private:
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN(); // matches nothing
    double fCentreHz = kNone;
    double fWidthOctaves = kNone;
    double fSampleRate = kNone;
    double fGainDb = kNone;
    BandShape fShape{0.0, 1.0};
    bool fShapeChanged = true;
};

} // namespace tavelin
