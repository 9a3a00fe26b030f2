// A left/right pair of doubles in one vector register (SSE2 on x86-64, NEON
// on ARM64), so both channels of a stage run in one set of instructions.
// Lane arithmetic is ordinary IEEE double arithmetic: the results are the
// same bits as two scalar computations.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavelin {

using StereoSample = double __attribute__((vector_size(16)));
using StereoMask = int64_t __attribute__((vector_size(16)));

inline StereoSample stereo(double left, double right) noexcept
{
    return StereoSample{left, right};
}

// Both lanes set to `value`.
inline StereoSample splat(double value) noexcept
{
    return StereoSample{value, value};
}

// Magnitudes lane by lane, for any vector of floats or doubles: the sign bits
// cleared (-0 reads +0).
template <typename Vector> inline Vector magnitudes(Vector v) noexcept
{
    using Bits = decltype(v < v);
    using Lane = std::decay_t<decltype(std::declval<Bits>()[0])>;
    return reinterpret_cast<Vector>(reinterpret_cast<Bits>(v) & std::numeric_limits<Lane>::max());
}

inline StereoSample stereoAbs(StereoSample v) noexcept
{
    return magnitudes(v);
}

// a > b ? a : b, lane by lane (b where either is NaN).
inline StereoSample stereoMax(StereoSample a, StereoSample b) noexcept
{
#if defined(__SSE2__)
    return _mm_max_pd(a, b);
#else
    return a > b ? a : b;
#endif
}

// All lanes set where the value is finite: x - x is 0 for finite x and NaN
// for NaN and infinities, whatever the optimiser knows.
inline StereoMask stereoFinite(StereoSample v) noexcept
{
    return (v - v) == 0.0;
}

// Both lanes rounded to single precision at once: the same two floats as two
// scalar conversions.
using StereoFloat = float __attribute__((vector_size(8)));
inline StereoFloat toSingle(StereoSample v) noexcept
{
    return __builtin_convertvector(v, StereoFloat);
}

// True when both lanes of the mask are set.
inline bool bothLanes(StereoMask m) noexcept
{
#if defined(__SSE2__)
    return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) == 3;
#else
    return m[0] && m[1];
#endif
}

} // namespace tavelin
