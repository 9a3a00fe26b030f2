// Cut coefficients: the zone glides, the grid frame sets the bell pair for the
// zone and that frame's reduction (so the bell's depth moves in steps of a grid
// interval), and every frame gets the full-band gain of its own reduction.
// Then CutFilter.hpp.
#pragma once

#include "BandFilter.hpp"
#include "BlockConstants.hpp"
#include "CoefficientCache.hpp"
#include "Decibels.hpp"
#include "SignalPathBuild.hpp"
#include "SubBlock.hpp"

namespace tavelin {
inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

class CutCoefficients {
public:
    CutCoefficients(BandFilter& left, BandFilter& right, CoefficientCache& cache, const BlockConstants& c,
                    double sampleRate) noexcept
        : fLeft(left), fRight(right), fCache(cache), c(c), fSampleRate(sampleRate)
    {
    }

    // The zone's glide over the sub-block and, on its grid frame, the bell
    // pair for the zone there and that frame's reduction. Returns the left
    // section of the pair (the right one has the same coefficients).
    const BandFilter& setBell(const SubBlock& s, double& frequency, double& width) noexcept
    {
        uint32_t glided = 0;
        if (s.onGrid) {
            frequency = c.glide(frequency, c.zoneFrequencyTarget);
            width = c.glide(width, c.zoneWidthTarget);
            fCache.setBell(frequency, width, -s.reduction[0], fSampleRate, fLeft, fRight);
            glided = 1;
        }
        frequency = c.glideFrames(frequency, c.zoneFrequencyTarget, s.count - glided);
        width = c.glideFrames(width, c.zoneWidthTarget, s.count - glided);
        return fLeft;
    }

    // G = 10^(-reductionDb / 20) of every frame, from its reduction rounded
    // to single precision. While the full band is out, p = y + 0 (x G - y)
    // does not depend on G: for any finite positive G the product is a zero
    // with the sign of x G - y, which is the sign of x where y is a zero. G
    // then stays at 1.
    void setFullBandGains(SubBlock& s) const noexcept
    {
        if (c.fullBandOut)
            return;
        for (uint32_t i = 0; i < s.count; ++i)
            s.fullBandGain[i] = fullBandGain(static_cast<float>(s.reduction[i]));
    }

private:
    BandFilter& fLeft;
    BandFilter& fRight;
    CoefficientCache& fCache;
    const BlockConstants& c;
    const double fSampleRate;
};

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
