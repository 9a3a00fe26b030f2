// A left/right pair of doubles in one vector, so both channels of a stage run
// in one set of instructions on any CPU with 128-bit vectors. Lane arithmetic
// is ordinary IEEE double arithmetic: the same bits as two scalar ones.
#pragma once

#include <cstdint>

namespace tavelin {

using StereoSample = double __attribute__((vector_size(16)));
using StereoMask = int64_t __attribute__((vector_size(16))); // all bits set in a true lane

inline StereoSample splat(double value) noexcept
{
    return StereoSample{value, value};
}

// Sign bits cleared, lane by lane (-0 reads +0).
inline StereoSample magnitude(StereoSample v) noexcept
{
    return reinterpret_cast<StereoSample>(reinterpret_cast<StereoMask>(v) & INT64_MAX);
}

// a > b ? a : b, lane by lane.
inline StereoSample larger(StereoSample a, StereoSample b) noexcept
{
    return a > b ? a : b;
}

inline StereoSample swapped(StereoSample v) noexcept
{
    return __builtin_shufflevector(v, v, 1, 0);
}

// True lanes where the value is finite: v - v is NaN for NaN and infinities.
inline StereoMask finite(StereoSample v) noexcept
{
    return v - v == 0.0;
}

} // namespace tavelin
