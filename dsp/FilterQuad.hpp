// The detector's band-pass pair (lanes 0 and 1: left, right) and the cut's
// bell pair (lanes 2 and 3) side by side in four-lane vectors, for the length
// of one block. Off the grid the cut's coefficients are fixed, so both pairs
// tick at once; on a grid frame the cut waits for its new set, so each pair
// ticks on its own. Either way every lane does the same IEEE operations.
#pragma once

#include "BandFilter.hpp"
#include "StereoSample.hpp"

namespace tavelin {

using QuadSample = double __attribute__((vector_size(32)));

inline StereoSample lowPair(QuadSample q) noexcept
{
    return __builtin_shufflevector(q, q, 0, 1);
}
inline StereoSample highPair(QuadSample q) noexcept
{
    return __builtin_shufflevector(q, q, 2, 3);
}
inline QuadSample joinPairs(StereoSample low, StereoSample high) noexcept
{
    return __builtin_shufflevector(low, high, 0, 1, 2, 3);
}

// One pair's share of the coefficients, for a tick of that pair alone.
struct PairCoefficients {
    StereoSample a1, a2, a3;
};

struct FilterQuad {
    QuadSample a1, a2, a3;
    QuadSample ic1, ic2;
    StereoSample keyK;  // band-pass output weight
    StereoSample cutM1; // bell output weight

    FilterQuad(const BandFilter& keyLeft, const BandFilter& keyRight, const BandFilter& cutLeft,
               const BandFilter& cutRight) noexcept
        : a1{keyLeft.a1, keyLeft.a1, cutLeft.a1, cutLeft.a1}, a2{keyLeft.a2, keyLeft.a2, cutLeft.a2,
                                                                 cutLeft.a2},
          a3{keyLeft.a3, keyLeft.a3, cutLeft.a3, cutLeft.a3}, ic1{keyLeft.ic1eq, keyRight.ic1eq,
                                                                  cutLeft.ic1eq, cutRight.ic1eq},
          ic2{keyLeft.ic2eq, keyRight.ic2eq, cutLeft.ic2eq, cutRight.ic2eq}, keyK(splat(keyLeft.k)),
          cutM1(splat(cutLeft.m1))
    {
    }

    PairCoefficients key() const noexcept { return {lowPair(a1), lowPair(a2), lowPair(a3)}; }
    PairCoefficients cut() const noexcept { return {highPair(a1), highPair(a2), highPair(a3)}; }

    // After a pair's shared coefficients changed.
    void takeKeyCoefficients(const BandFilter& from) noexcept
    {
        a1 = joinPairs(splat(from.a1), highPair(a1));
        a2 = joinPairs(splat(from.a2), highPair(a2));
        a3 = joinPairs(splat(from.a3), highPair(a3));
        keyK = splat(from.k);
    }
    void takeCutCoefficients(const BandFilter& from) noexcept
    {
        a1 = joinPairs(lowPair(a1), splat(from.a1));
        a2 = joinPairs(lowPair(a2), splat(from.a2));
        a3 = joinPairs(lowPair(a3), splat(from.a3));
        cutM1 = splat(from.m1);
    }

    void storeStates(BandFilter& keyLeft, BandFilter& keyRight, BandFilter& cutLeft,
                     BandFilter& cutRight) const noexcept
    {
        keyLeft.ic1eq = ic1[0];
        keyRight.ic1eq = ic1[1];
        cutLeft.ic1eq = ic1[2];
        cutRight.ic1eq = ic1[3];
        keyLeft.ic2eq = ic2[0];
        keyRight.ic2eq = ic2[1];
        cutLeft.ic2eq = ic2[2];
        cutRight.ic2eq = ic2[3];
    }
};

} // namespace tavelin
