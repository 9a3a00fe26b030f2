// Detector filter: the detector band glides towards its target, the grid
// frame sets the band-pass pair from it, and the detector pair runs through
// the pair whether or not the band is heard, so the sections are settled when
// it is switched in. Then DetectorLevel.hpp.
#pragma once

#include "BandFilter.hpp"
#include "BlockConstants.hpp"
#include "CoefficientCache.hpp"
#include "SignalPathBuild.hpp"
#include "SubBlock.hpp"

namespace tavelin {
inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

class DetectorFilter {
public:
    DetectorFilter(BandFilter& left, BandFilter& right, CoefficientCache& cache,
                   const BlockConstants& c) noexcept
        : fLeft(left), fRight(right), fCache(cache), c(c), fPair(left, right),
          fFiltered(StereoMask{} - c.keyFiltered)
    {
    }

    // The band's glide over the sub-block; its grid frame sets the pair.
    void startSubBlock(const SubBlock& s, double& frequency, double& width, double sampleRate) noexcept
    {
        uint32_t glided = 0;
        if (s.onGrid) {
            frequency = c.glide(frequency, c.keyFrequencyTarget);
            width = c.glide(width, c.keyWidthTarget);
            fCache.setBandPass(frequency, width, sampleRate, fLeft, fRight);
            fPair.takeCoefficients(fLeft);
            glided = 1;
        }
        frequency = c.glideFrames(frequency, c.keyFrequencyTarget, s.count - glided);
        width = c.glideFrames(width, c.keyWidthTarget, s.count - glided);
    }

    // The detector signal d of the next frame, from its detector pair k.
    StereoSample step(StereoSample key) noexcept
    {
        const StereoSample passed = fPair.bandPassStep(key);
        return fFiltered ? passed : key;
    }

    void finish() noexcept { fPair.storeStates(fLeft, fRight); }

private:
    BandFilter& fLeft;
    BandFilter& fRight;
    CoefficientCache& fCache;
    const BlockConstants& c;
    FilterPair fPair;
    const StereoMask fFiltered; // all lanes true when the detector is band-passed
};

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
