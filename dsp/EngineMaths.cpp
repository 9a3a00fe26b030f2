#include "EngineMaths.hpp"

#include <cstdint>
#include <cstring>
#include <limits>

namespace tavelin::maths {

namespace {

// Nearest whole number of |x| < 2^51 (ties to even), without a call: adding
// and taking away 1.5 * 2^52 leaves no fraction bits.
double nearestWhole(double x) noexcept
{
    constexpr double kShifter = 0x1.8p52;
    return (x + kShifter) - kShifter;
}

// 2^n for -1022 <= n <= 1023, from its bits.
double twoToThe(int n) noexcept
{
    const uint64_t bits = static_cast<uint64_t>(n + 1023) << 52;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// p 2^n for 0.7 < p < 1.42 and -1075 <= n <= 1024; a result beyond the normal
// range takes two steps, so only the last one rounds or overflows.
double scaled(double p, int n) noexcept
{
    if (n < -1022)
        return p * twoToThe(n + 1000) * twoToThe(-1000);
    if (n > 1023)
        return p * twoToThe(n - 1) * 2.0;
    return p * twoToThe(n);
}

// e^t for |t| <= ln(2) / 2: the Taylor series to t^13, whose remainder is
// below 2^-57 relative there, as 1 + (t + t^2 (1/2! + t/3! + ...)) so that the
// rounding of the small terms hardly shows in the sum.
double expNearZero(double t) noexcept
{
    constexpr double kInverseFactorials[] = {
        1.0 / 2,     1.0 / 6,      1.0 / 24,      1.0 / 120,      1.0 / 720,       1.0 / 5040,
        1.0 / 40320, 1.0 / 362880, 1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800};
    double sum = kInverseFactorials[11];
    for (int k = 10; k >= 0; --k)
        sum = sum * t + kInverseFactorials[k];
    return 1.0 + (t + t * t * sum);
}

// b^x = 2^n e^(r ln b), with n the whole number nearest x log2(b) and
// r = x - n log_b(2), |r ln b| <= ln(2) / 2. log_b(2) is split into a leading
// part of 32 significant bits, whose product with n is exact, and the rest, so
// r carries no error of n's size.
struct Base {
    double log2OfBase;
    double log2InBaseHigh;
    double log2InBaseLow;
    double lnOfBase;
    double zeroBelow;     // below: b^x is less than half the smallest subnormal
    double infiniteAbove; // above: b^x is beyond the largest double; n stays <= 1024
};

double power(const Base& b, double x) noexcept
{
    if (!(x >= b.zeroBelow)) // NaN included
        return x != x ? x : 0.0;
    if (x > b.infiniteAbove)
        return std::numeric_limits<double>::infinity();
    const double n = nearestWhole(x * b.log2OfBase);
    const double r = (x - n * b.log2InBaseHigh) - n * b.log2InBaseLow;
    return scaled(expNearZero(r * b.lnOfBase), static_cast<int>(n));
}

constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kLn10 = 0x1.26bb1bbb55516p+1;
constexpr Base kE{0x1.71547652b82fep+0, 0x1.62e42fee00000p-1, 0x1.a39ef35793c76p-33, 1.0, -745.2, 709.8};
constexpr Base kTwo{1.0, 1.0, 0.0, kLn2, -1075.0, 1024.0};
constexpr Base kTen{0x1.a934f0979a371p+1, 0x1.3441350800000p-2, 0x1.f79fef311f12bp-34, kLn10, -323.7, 308.26};

// sin(pi r) / r and cos(pi r) for |r| <= 1/4 (|pi r| <= pi/4), by their
// Taylor series in pi r to the 17th and the 18th power, whose remainders are
// below 2^-62 relative there. The coefficients are (-1)^k pi^(2k+1) / (2k+1)!
// and (-1)^k pi^(2k) / (2k)!, each the double nearest its exact value.
double sinPiOverR(double r2) noexcept
{
    constexpr double kCoefficients[] = {0x1.921fb54442d18p+1,  -0x1.4abbce625be53p+2,  0x1.466bc6775aae2p+1,
                                        -0x1.32d2cce62bd86p-1, 0x1.50783487ee782p-4,   -0x1.e3074fde8871fp-8,
                                        0x1.e8f434d018d63p-12, -0x1.6fadb9f155744p-16, 0x1.aaec32af93359p-21};
    double sum = kCoefficients[8];
    for (int k = 7; k >= 0; --k)
        sum = sum * r2 + kCoefficients[k];
    return sum;
}

double cosPi(double r2) noexcept
{
    constexpr double kCoefficients[] = {1.0,
                                        -0x1.3bd3cc9be45dep+2,
                                        0x1.03c1f081b5ac4p+2,
                                        -0x1.55d3c7e3cbffap+0,
                                        0x1.e1f506891babbp-3,
                                        -0x1.a6d1f2a204a8cp-6,
                                        0x1.f9d38a3763cc3p-10,
                                        -0x1.b6e24f44b128fp-14,
                                        0x1.20c62c2f2d7f5p-18,
                                        -0x1.2a0c591af8314p-23};
    double sum = kCoefficients[9];
    for (int k = 8; k >= 0; --k)
        sum = sum * r2 + kCoefficients[k];
    return sum;
}

} // namespace

double exp(double x) noexcept
{
    return power(kE, x);
}

double exp2(double x) noexcept
{
    return power(kTwo, x);
}

double exp10(double x) noexcept
{
    return power(kTen, x);
}

double tanPi(double x) noexcept
{
    if (x != x)
        return x;
    // x = n/2 + r with |r| <= 1/4; tan(pi x) = tan(pi r), or -cot(pi r) for odd n.
    const double n = nearestWhole(2.0 * x);
    const double r = x - 0.5 * n;
    const double r2 = r * r;
    const double sine = r * sinPiOverR(r2);
    const double cosine = cosPi(r2);
    const bool odd = static_cast<int64_t>(n) % 2 != 0;
    return odd ? -cosine / sine : sine / cosine;
}

} // namespace tavelin::maths
