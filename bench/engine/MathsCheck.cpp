// Measures the engine's own exponentials and tangent against the C library's
// long double functions (64-bit significands: their own error is a few
// thousandths of a double ulp), densely over the domains the engine feeds
// them and more sparsely over the whole domains their bounds are stated for,
// and the block's single-precision decibel-to-gain conversion over every float
// from -24 to +24 dB. Exits 1 when an error exceeds its bound.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "Decibels.hpp"
#include "EngineMaths.hpp"
#include "ExhaustiveFloatCheck.hpp"

namespace {

using namespace tavelin;

// Distance of `got` from `exact` in units of the double spacing at `exact`.
double doubleUlpsFrom(double got, long double exact)
{
    if (exact == 0.0L)
        return got == 0.0 ? 0.0 : HUGE_VAL;
    const long double ulp = std::ldexp(1.0L, std::ilogb(exact) - 52);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

struct Worst {
    double ulps = 0.0;
    double input = 0.0;
};

// `count` inputs evenly spaced from `first` to `last`, both included, on four
// threads. Prints the largest error; returns 0 when it is within `boundUlps`.
template <typename Fast, typename Exact>
int measureSpaced(const char* what, double first, double last, uint64_t count, double boundUlps, Fast fast,
                  Exact exact)
{
    constexpr unsigned kThreads = 4;
    std::vector<Worst> worst(kThreads);
    std::vector<std::thread> threads;
    const double step = (last - first) / static_cast<double>(count - 1);
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (uint64_t i = t; i < count; i += kThreads) {
                const double x = i + 1 == count ? last : first + step * static_cast<double>(i);
                const double ulps = doubleUlpsFrom(fast(x), exact(x));
                if (!(ulps <= worst[t].ulps))
                    worst[t] = {ulps, x};
            }
        });
    for (auto& thread : threads)
        thread.join();
    Worst all;
    for (const Worst& w : worst)
        if (!(w.ulps <= all.ulps))
            all = w;
    const bool within = all.ulps <= boundUlps;
    std::printf("%s on [%.17g, %.17g]: %" PRIu64
                " values, largest error %.6f ulp (at %.17g), bound %.3f ulp: %s\n",
                what, first, last, count, all.ulps, all.input, boundUlps, within ? "within" : "EXCEEDED");
    return within ? 0 : 1;
}

constexpr long double kPi = 3.141592653589793238462643383279502884L;

} // namespace

int main()
{
    constexpr uint64_t kDense = uint64_t{1} << 24;
    constexpr uint64_t kSparse = uint64_t{1} << 20;
    const auto exp = [](double x) { return maths::exp(x); };
    const auto expExact = [](double x) { return std::exp(static_cast<long double>(x)); };
    const auto exp2 = [](double x) { return maths::exp2(x); };
    const auto exp2Exact = [](double x) { return std::exp2(static_cast<long double>(x)); };
    const auto exp10 = [](double x) { return maths::exp10(x); };
    const auto exp10Exact = [](double x) { return std::pow(10.0L, static_cast<long double>(x)); };
    const auto tanPi = [](double x) { return maths::tanPi(x); };
    // x = n/2 + r exactly, |r| <= 1/4, so that no rounding of pi x near a
    // pole of the tangent spoils the reference.
    const auto tanPiExact = [](double x) {
        const long double n = std::nearbyint(2.0L * static_cast<long double>(x));
        const long double r = static_cast<long double>(x) - n / 2;
        const bool odd = std::fmod(n, 2.0L) != 0.0L;
        return odd ? -1.0L / std::tan(kPi * r) : std::tan(kPi * r);
    };

    int status = 0;
    // One-pole coefficients e^(-1 / (time fs)): 0.3 ms at 8 kHz and longer.
    status |= measureSpaced("exp", -0.5, 0.0, kDense, 1.0, exp, expExact);
    status |= measureSpaced("exp", -708.0, 709.0, kSparse, 1.0, exp, expExact);
    // 2^width for widths of 0.3 to 4 octaves.
    status |= measureSpaced("exp2", 0.25, 4.0, kDense, 1.25, exp2, exp2Exact);
    status |= measureSpaced("exp2", -1022.0, 1023.0, kSparse, 1.25, exp2, exp2Exact);
    // 10^(dB / 40) of the bell, 10^(dB / 20) of the gains and level thresholds.
    status |= measureSpaced("exp10", -5.0, 5.0, kDense, 1.5, exp10, exp10Exact);
    status |= measureSpaced("exp10", -307.0, 308.0, kSparse, 1.5, exp10, exp10Exact);
    // tan(pi fc / fs) for centres of 15 Hz to 0.42 fs.
    status |= measureSpaced("tanPi", 1e-7, 0.42, kDense, 4.0, tanPi, tanPiExact);
    status |= measureSpaced("tanPi", -0x1p20, 0x1p20, kSparse, 4.0, tanPi, tanPiExact);

    // The detector and output gains of a block, as floats: correctly rounded
    // but within a hair of a midpoint, like the per-frame conversions.
    status |= check::measureEveryFloat(
        "dB to gain (negative)", check::bitsOf(-0.0f), check::bitsOf(-24.0f), 0.501,
        [](float db) { return dbToGain(db); },
        [](float db) { return std::pow(10.0, static_cast<double>(db) / 20.0); });
    status |= check::measureEveryFloat(
        "dB to gain (positive)", check::bitsOf(0.0f), check::bitsOf(24.0f), 0.501,
        [](float db) { return dbToGain(db); },
        [](float db) { return std::pow(10.0, static_cast<double>(db) / 20.0); });
    return status;
}
