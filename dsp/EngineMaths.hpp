// The engine's own exponentials and tangent, for the coefficients it computes
// once per block or once per grid frame. Plain double arithmetic in a fixed
// order (no fused multiply-add, no call into the C library), so every system
// and compiler gives the same bits, which the C libraries' versions do not.
//
// Relative error bounds, over the domains where the results are normal
// doubles (maths_check measures them densely against the C library's long
// double functions):
//   exp:   within 1 ulp;
//   exp2:  within 1.25 ulp;
//   exp10: within 1.5 ulp;
//   tanPi: within 4 ulp for |x| <= 2^20.
// Results below the normal range are subnormal or 0, results above it
// +infinity; NaN gives NaN.
#pragma once

namespace tavelin::maths {

double exp(double x) noexcept;
double exp2(double x) noexcept;
double exp10(double x) noexcept;
// tan(pi x). The reduction to |x| <= 1/4 is exact, so pi is rounded only once.
double tanPi(double x) noexcept;

} // namespace tavelin::maths
