// Gain computer: the soft-knee static curve of each frame's level, then hold
// and one-pole attack/release ballistics in the dB domain. Reductions are
// positive dB of cut. Then CutCoefficients.hpp.
#pragma once

#include <algorithm>

#include "BlockConstants.hpp"
#include "Decibels.hpp"
#include "SignalPathBuild.hpp"
#include "StereoSample.hpp"
#include "SubBlock.hpp"

namespace tavelin {
inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

// Quadratic knee 6 dB wide centred on the threshold. `overDb` is the detector
// level above the threshold (single precision, as the comparisons use it);
// the result is limited to 0 ... depthDb.
inline double staticReductionDb(float overDb, double slope, double depthDb) noexcept
{
    const double over = overDb; // exact: its comparisons are the float's
    const double intoKnee = over + 3.0;
    const double kneeCurve = slope * (intoKnee * intoKnee) / 12.0;
    const double knee = over > -3.0 ? kneeCurve : 0.0;
    const double target = over >= 3.0 ? slope * over : knee;
    return std::min(std::max(target, 0.0), depthDb);
}

// Keeps the largest recent target for holdLength samples after its last rise,
// then follows the target down at once. A target equal to the held value
// restarts the hold.
inline void holdStage(double target, double holdLength, double& heldDb, double& holdSamples) noexcept
{
    if (target >= heldDb) {
        heldDb = target;
        holdSamples = holdLength;
    } else if (holdSamples > 0.0) {
        holdSamples -= 1.0;
    } else {
        heldDb = target;
    }
}

// Below this the reduction is exactly 0, so the cut ends instead of decaying
// through denormals.
constexpr double kReductionFloorDb = 1e-8;

class GainComputer {
public:
    GainComputer(double heldDb, double holdSamples, double reductionDb, const BlockConstants& c) noexcept
        : fHeld(heldDb), fHoldLeft(holdSamples), fReduction(reductionDb), c(c)
    {
    }

    // The static target of every frame of the sub-block from its floored
    // level. The level in dB is needed only where the curve bends: off the
    // bends the target is 0 or the depth, whatever the level.
    void setTargets(SubBlock& s) const noexcept
    {
        uint32_t bends = 0;
        for (uint32_t i = 0; i < s.count; ++i)
            bends |= !(s.level[i] <= c.kneeStartLevel) & !(s.level[i] >= c.fullDepthLevel);
        if (bends != 0) {
            for (uint32_t i = 0; i < s.count; ++i)
                s.target[i] = staticReductionDb(levelToDb(s.level[i]) - c.thresholdDb, c.slope, c.depthDb);
        } else {
            for (uint32_t i = 0; i < s.count; ++i)
                s.target[i] = s.level[i] <= c.kneeStartLevel ? 0.0 : c.depthDb;
        }
    }

    // reductionDb after the next frame, from its target.
    double step(double target) noexcept
    {
        holdStage(target, c.holdLength, fHeld, fHoldLeft);

        // Attack when the cut deepens, release when it recedes or stays.
        const bool deepens = fHeld > fReduction;
        const double next = deepens ? fReduction * c.attackCoefficient + c.attackTake * fHeld
                                    : fReduction * c.releaseCoefficient + c.releaseTake * fHeld;
        fReduction = next < kReductionFloorDb ? 0.0 : next;
        fPeak = std::max(fPeak, fReduction);
        return fReduction;
    }

    double heldDb() const noexcept { return fHeld; }
    double holdSamples() const noexcept { return fHoldLeft; }
    double reductionDb() const noexcept { return fReduction; }
    double peak() const noexcept { return fPeak; } // the largest reductionDb so far

private:
    double fHeld, fHoldLeft;
    double fReduction; // dB of cut
    double fPeak = 0.0;
    const BlockConstants& c;
};

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
