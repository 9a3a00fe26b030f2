// Cut filter: the main pair through the bell pair, whose coefficients change
// only on grid frames. Then OutputStage.hpp.
#pragma once

#include "BandFilter.hpp"
#include "SignalPathBuild.hpp"

namespace tavelin {
inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

class CutFilter {
public:
    CutFilter(BandFilter& left, BandFilter& right) noexcept : fLeft(left), fRight(right), fPair(left, right)
    {
    }

    void takeCoefficients(const BandFilter& left) noexcept { fPair.takeCoefficients(left); }

    // The bell output y of the next frame, from its main pair x.
    StereoSample step(StereoSample x) noexcept { return fPair.bellStep(x); }

    // The states, to run frames again from here.
    struct States {
        StereoSample ic1, ic2;
    };
    States states() const noexcept { return {fPair.ic1, fPair.ic2}; }
    void rewind(const States& marked) noexcept
    {
        fPair.ic1 = marked.ic1;
        fPair.ic2 = marked.ic2;
    }

    // Clears the states of the channels whose lane is set.
    void clearStates(StereoMask channels) noexcept
    {
        fPair.ic1 = channels ? StereoSample{} : fPair.ic1;
        fPair.ic2 = channels ? StereoSample{} : fPair.ic2;
    }

    void finish() noexcept { fPair.storeStates(fLeft, fRight); }

private:
    BandFilter& fLeft;
    BandFilter& fRight;
    FilterPair fPair;
};

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
