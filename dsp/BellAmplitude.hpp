// The bell's amplitude A = 10^(gainDb/40), in double, on the grid frames
// where the cut deepens or recedes: the same double as the C library's pow,
// without its call.
#pragma once

#include <cmath>

namespace tavelin {

// The reference: A as the C library computes it.
inline double bellAmplitudeLibrary(double gainDb) noexcept
{
    return std::pow(10.0, gainDb / 40.0);
}

namespace amplitude_detail {

struct DoubleDouble {
    double hi, lo;
};

// a b exactly as hi + lo (Dekker's product: exact without fused multiply-add).
inline DoubleDouble twoProduct(double a, double b) noexcept
{
    constexpr double kSplitter = 134217729.0; // 2^27 + 1
    const double p = a * b;
    const double ca = kSplitter * a, aHigh = ca - (ca - a), aLow = a - aHigh;
    const double cb = kSplitter * b, bHigh = cb - (cb - b), bLow = b - bHigh;
    return {p, ((aHigh * bHigh - p) + aHigh * bLow + aLow * bHigh) + aLow * bLow};
}

// 2^(-j/64), j = 0 ... 63, as hi + lo to within 2^-106.
// clang-format off
constexpr DoubleDouble kStepsDown[64] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.fa7c1819e90d8p-1, 0x1.74853f3a5931ep-56},
    {0x1.f50765b6e4540p-1, 0x1.9d3e12dd8a18bp-55},
    {0x1.efa1bee615a27p-1, 0x1.dc7f486a4b6b0p-55},
    {0x1.ea4afa2a490dap-1, -0x1.e9c23179c2893p-55},
    {0x1.e502ee78b3ff6p-1, 0x1.39e8980a9cc8fp-56},
    {0x1.dfc97337b9b5fp-1, -0x1.1a5cd4f184b5cp-55},
    {0x1.da9e603db3285p-1, 0x1.c2300696db532p-55},
    {0x1.d5818dcfba487p-1, 0x1.2ed02d75b3707p-56},
    {0x1.d072d4a07897cp-1, -0x1.cbc3743797a9cp-55},
    {0x1.cb720dcef9069p-1, 0x1.503cbd1e949dbp-57},
    {0x1.c67f12e57d14bp-1, 0x1.2884dff483cadp-55},
    {0x1.c199bdd85529cp-1, 0x1.11065895048ddp-56},
    {0x1.bcc1e904bc1d2p-1, 0x1.23dd07a2d9e84p-56},
    {0x1.b7f76f2fb5e47p-1, -0x1.5584f7e54ac3bp-57},
    {0x1.b33a2b84f15fbp-1, -0x1.2805e3084d708p-58},
    {0x1.ae89f995ad3adp-1, 0x1.7a1cd345dcc81p-55},
    {0x1.a9e6b5579fdbfp-1, 0x1.0fac90ef7fd31p-55},
    {0x1.a5503b23e255dp-1, -0x1.d2f6edb8d41e1p-55},
    {0x1.a0c667b5de565p-1, -0x1.359495d1cd533p-55},
    {0x1.9c49182a3f090p-1, 0x1.c7c46b071f2bep-57},
    {0x1.97d829fde4e50p-1, -0x1.d185b7c1b85d1p-55},
    {0x1.93737b0cdc5e5p-1, -0x1.75fc781b57ebcp-58},
    {0x1.8f1ae99157736p-1, 0x1.5cc13a2e3976cp-56},
    {0x1.8ace5422aa0dbp-1, 0x1.6e9f156864b27p-55},
    {0x1.868d99b4492edp-1, -0x1.fc6f89bd4f6bap-55},
    {0x1.82589994cce13p-1, -0x1.d4c1dd41532d8p-55},
    {0x1.7e2f336cf4e62p-1, 0x1.05d02ba15797ep-57},
    {0x1.7a11473eb0187p-1, -0x1.41577ee04992fp-56},
    {0x1.75feb564267c9p-1, -0x1.0245957316dd3p-55},
    {0x1.71f75e8ec5f74p-1, -0x1.16e4786887a99p-56},
    {0x1.6dfb23c651a2fp-1, -0x1.bbe3a683c88abp-58},
    {0x1.6a09e667f3bcdp-1, -0x1.bdd3413b26456p-55},
    {0x1.6623882552225p-1, -0x1.bb60987591c34p-55},
    {0x1.6247eb03a5585p-1, -0x1.383c17e40b497p-55},
    {0x1.5e76f15ad2148p-1, 0x1.ba6f93080e65ep-55},
    {0x1.5ab07dd485429p-1, 0x1.6324c054647adp-55},
    {0x1.56f4736b527dap-1, 0x1.9bb2c011d93adp-55},
    {0x1.5342b569d4f82p-1, -0x1.07abe1db13cadp-56},
    {0x1.4f9b2769d2ca7p-1, -0x1.4b309d25957e3p-55},
    {0x1.4bfdad5362a27p-1, 0x1.d4397afec42e2p-57},
    {0x1.486a2b5c13cd0p-1, 0x1.3c1a3b69062f0p-57},
    {0x1.44e086061892dp-1, 0x1.89b7a04ef80d0p-60},
    {0x1.4160a21f72e2ap-1, -0x1.ef3691c309278p-59},
    {0x1.3dea64c123422p-1, 0x1.ada0911f09ebcp-56},
    {0x1.3a7db34e59ff7p-1, -0x1.5e436d661f5e3p-57},
    {0x1.371a7373aa9cbp-1, -0x1.63aeabf42eae2p-55},
    {0x1.33c08b26416ffp-1, 0x1.32721843659a6p-55},
    {0x1.306fe0a31b715p-1, 0x1.6f46ad23182e4p-56},
    {0x1.2d285a6e4030bp-1, 0x1.0024754db41d5p-55},
    {0x1.29e9df51fdee1p-1, 0x1.612e8afad1255p-56},
    {0x1.26b4565e27cddp-1, 0x1.2bd339940e9d9p-56},
    {0x1.2387a6e756238p-1, 0x1.9b07eb6c70573p-55},
    {0x1.2063b88628cd6p-1, 0x1.dc775814a8495p-56},
    {0x1.1d4873168b9aap-1, 0x1.e016e00a2643cp-55},
    {0x1.1a35beb6fcb75p-1, 0x1.e5b4c7b4968e4p-56},
    {0x1.172b83c7d517bp-1, -0x1.19041b9d78a76p-56},
    {0x1.1429aaea92de0p-1, -0x1.32fbf9af1369ep-55},
    {0x1.11301d0125b51p-1, -0x1.6c51039449b3ap-55},
    {0x1.0e3ec32d3d1a2p-1, 0x1.03a1727c57b53p-60},
    {0x1.0b5586cf9890fp-1, 0x1.8a62e4adc610bp-55},
    {0x1.0874518759bc8p-1, 0x1.186be4bb284ffp-58},
    {0x1.059b0d3158574p-1, 0x1.d73e2a475b465p-56},
    {0x1.02c9a3e778061p-1, -0x1.19083535b085dp-57},
};
// clang-format on

} // namespace amplitude_detail

// bellAmplitudeLibrary(gainDb), bit for bit, for a gain of -18 to 0 dB,
// without a call: true and `amplitude` set, or false where only the library
// can tell (about one gain in eleven, and any gain outside the range).
//
// 10^y = 2^(n/64) e^u, n = round(64 y log2 10), is formed as a double-double
// to within 2^-66 and rounded once. The library's pow is within 0.54 ulp of
// the exact value (as its source states), so where the exact value lies
// within 0.455 ulp of the nearest double, that double is the only one pow can
// return. bell_amplitude_check compares the two over many millions of gains.
inline bool bellAmplitudeInline(double gainDb, double& amplitude) noexcept
{
    using namespace amplitude_detail;
    constexpr double kLog2Of10Hi = 0x1.a934f0979a371p+1, kLog2Of10Lo = 0x1.7f2495fb7fa6dp-53;
    constexpr double kLn2Hi = 0x1.62e42fefa39efp-1, kLn2Lo = 0x1.abc9e3b39803fp-56;
    constexpr double kRoundToInteger = 0x1.8p52; // adding it rounds to a whole number

    if (gainDb == 0.0) {
        amplitude = 1.0;
        return true;
    }
    if (!(gainDb >= -18.0 && gainDb < 0.0))
        return false;

    // t = y log2 10 = th + tl, -1.5 ... 0.
    const double y = gainDb / 40.0;
    const DoubleDouble t = twoProduct(y, kLog2Of10Hi);
    const double tLow = t.lo + y * kLog2Of10Lo;
    const double n = (t.hi * 64.0 + kRoundToInteger) - kRoundToInteger; // -96 ... 0
    const int stepsDown = static_cast<int>(-n);
    const double rHigh = t.hi - n / 64.0; // exact, |r| <= 1/128

    // u = (rHigh + tLow) ln 2; e^u = 1 + uHigh + c.
    const DoubleDouble u = twoProduct(rHigh, kLn2Hi);
    const double uLow = u.lo + (rHigh * kLn2Lo + tLow * kLn2Hi);
    const double x = u.hi;
    // e^x - 1 - x to x^7 / 7!: the rest stays below 2^-75.
    const double q =
        x * x *
        (1.0 / 2 + x * (1.0 / 6 + x * (1.0 / 24 + x * (1.0 / 120 + x * (1.0 / 720 + x * (1.0 / 5040))))));
    const double c = uLow + (q + x * uLow);

    // 2^(n/64) = scale 2^(-j/64); A = T (1 + x + c).
    const double scale = stepsDown >= 64 ? 0.5 : 1.0;
    const DoubleDouble& step = kStepsDown[stepsDown & 63];
    const double tHigh = step.hi * scale, tLowPart = step.lo * scale;
    const DoubleDouble main = twoProduct(tHigh, x);
    const double small = main.lo + (tHigh * c + tLowPart * (1.0 + x));
    const double sum1 = tHigh + main.hi;
    const double error1 = main.hi - (sum1 - tHigh); // exact: |tHigh| >= |main.hi|
    const double rest = error1 + small;
    const double result = sum1 + rest;
    const double error = rest - (result - sum1); // exact: the exact value is result + error, to 2^-66

    // A lies in 0.35 ... 1; at 0.5 and 1 the spacing of doubles changes.
    if (result == 0.5 || result == 1.0)
        return false;
    const double ulp = result > 0.5 ? 0x1p-53 : 0x1p-54;
    if (std::fabs(error) > 0.455 * ulp)
        return false;
    amplitude = result;
    return true;
}

// bellAmplitudeLibrary(gainDb), bit for bit; the library is called only where
// the inline form is in doubt.
inline double bellAmplitude(double gainDb) noexcept
{
    double amplitude;
    return bellAmplitudeInline(gainDb, amplitude) ? amplitude : bellAmplitudeLibrary(gainDb);
}

} // namespace tavelin
