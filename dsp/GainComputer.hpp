// The gain computer's sample steps: soft-knee static curve, hold, and one-pole
// attack/release ballistics in the dB domain. Reductions are positive dB of cut.
#pragma once

#include <algorithm>

namespace tavelin {

// Quadratic knee 6 dB wide centred on the threshold. `overDb` is the detector
// level above the threshold (single precision, as the comparisons use it);
// the result is limited to 0 ... depthDb.
inline double staticReductionDb(float overDb, double slope, double depthDb) noexcept
{
    // Both pieces are computed and one is selected: levels cross the knee often.
    const double intoKnee = static_cast<double>(overDb) + 3.0;
    const double knee = overDb > -3.0f ? slope * (intoKnee * intoKnee) / 12.0 : 0.0;
    const double target = overDb >= 3.0f ? slope * overDb : knee;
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

// Attack when the cut deepens, release when it recedes or stays.
inline double ballistics(double reductionDb, double heldDb, double attackCoefficient,
                         double releaseCoefficient) noexcept
{
    const double c = heldDb > reductionDb ? attackCoefficient : releaseCoefficient;
    const double next = reductionDb * c + (1.0 - c) * heldDb;
    return next < kReductionFloorDb ? 0.0 : next;
}

} // namespace tavelin
