// The edges of the engine's own exponentials and tangent: what they give
// outside their accurate range, and the values they must give exactly. Their
// accuracy inside it is proven densely by maths_check.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "EngineMaths.hpp"

namespace tavelin::maths {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(EngineMathsTest, ExponentialsGiveClearResultsBeyondTheirRange)
{
    struct Row {
        const char* what;
        double (*f)(double);
        double x;
        double expected;
    };
    const Row rows[] = {
        {"exp of -infinity", exp, -kInfinity, 0.0},
        {"exp far below", exp, -1000.0, 0.0},
        {"exp far above", exp, 1000.0, kInfinity},
        {"exp of +infinity", exp, kInfinity, kInfinity},
        {"exp just past the largest double", exp, 709.79, kInfinity},
        {"exp2 of the smallest subnormal", exp2, -1074.0, 0x1p-1074},
        {"exp2 of a subnormal", exp2, -1030.0, 0x1p-1030},
        {"exp2 below every subnormal", exp2, -1076.0, 0.0},
        {"exp2 of the largest power of two", exp2, 1023.0, 0x1p1023},
        {"exp2 of 1024", exp2, 1024.0, kInfinity},
        {"exp10 far below", exp10, -400.0, 0.0},
        {"exp10 far above", exp10, 400.0, kInfinity},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.f(row.x), row.expected) << row.what;
    for (double (*f)(double) : {exp, exp2, exp10, tanPi})
        EXPECT_TRUE(std::isnan(f(kNan)));
}

TEST(EngineMathsTest, ExactValuesComeOutExactly)
{
    for (double (*f)(double) : {exp, exp2, exp10})
        EXPECT_EQ(f(0.0), 1.0);
    for (int n = -1022; n <= 1023; ++n)
        EXPECT_EQ(exp2(n), std::ldexp(1.0, n)) << n;
    EXPECT_EQ(tanPi(0.0), 0.0);
    EXPECT_EQ(tanPi(3.0), 0.0);
}

// Near the top of the range the result is scaled in two steps.
TEST(EngineMathsTest, ResultsJustBelowTheLargestDoubleStayFinite)
{
    EXPECT_NEAR(exp2(1023.5) / 0x1p1023, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(exp(709.7) / std::exp(709.7), 1.0, 1e-15);
    EXPECT_NEAR(exp10(308.2) / std::pow(10.0, 308.2), 1.0, 1e-15);
}

TEST(EngineMathsTest, TangentIsOddPeriodicAndUnityAtAQuarter)
{
    EXPECT_NEAR(tanPi(0.25), 1.0, 4 * DBL_EPSILON);
    EXPECT_NEAR(tanPi(-0.25), -1.0, 4 * DBL_EPSILON);
    // Inputs whose sum with 7 is exact.
    for (const double x : {0x1p-30, 0.0078125, 0.125, 0.1875, 0.3125, 0.4375, 0.4921875}) {
        EXPECT_EQ(tanPi(-x), -tanPi(x)) << x;
        EXPECT_EQ(tanPi(x + 7.0), tanPi(x)) << x;
    }
    // Near the pole at 1/2 it grows without bound, with the right sign.
    EXPECT_GT(tanPi(0.5 - 0x1p-30), 1e8);
    EXPECT_LT(tanPi(0.5 + 0x1p-30), -1e8);
}

} // namespace
} // namespace tavelin::maths
