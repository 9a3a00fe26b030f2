// Measures a single-precision function against the exact value (the C
// library's double, whose own error is a few billionths of a float ulp) for
// every float whose bit pattern lies in a range, on four threads: the proof of
// an error bound over a whole domain.
#pragma once

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace tavelin::check {

inline uint32_t bitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

inline float fromBits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Distance of `got` from `exact` in units of the float spacing at `exact`.
inline double ulpsFrom(float got, double exact)
{
    if (exact == 0.0)
        return got == 0.0f ? 0.0 : HUGE_VAL;
    const double ulp = std::ldexp(1.0, std::ilogb(exact) - 23);
    return std::fabs(static_cast<double>(got) - exact) / ulp;
}

struct ErrorTally {
    double largestUlps = 0.0;
    float worstInput = 0.0f;
    uint64_t notNearest = 0; // results that are not the float nearest the exact value
};

// fast maps a float to a float, exact the same float to the double it
// approximates. Prints the largest error and how many results are not the
// nearest float; returns the exit status: 0 when every error is within
// `boundUlps`.
template <typename Fast, typename Exact>
int measureEveryFloat(const char* what, uint32_t firstBits, uint32_t lastBits, double boundUlps, Fast fast,
                      Exact exact)
{
    constexpr unsigned kThreads = 4;
    std::vector<ErrorTally> tallies(kThreads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ErrorTally& tally = tallies[t];
            for (uint64_t bits = uint64_t{firstBits} + t; bits <= lastBits; bits += kThreads) {
                const float value = fromBits(static_cast<uint32_t>(bits));
                const float got = fast(value);
                const double expected = exact(value);
                const double ulps = ulpsFrom(got, expected);
                if (!(ulps <= tally.largestUlps)) {
                    tally.largestUlps = ulps;
                    tally.worstInput = value;
                }
                if (got != static_cast<float>(expected))
                    ++tally.notNearest;
            }
        });
    for (auto& thread : threads)
        thread.join();
    ErrorTally all;
    for (const ErrorTally& t : tallies) {
        if (!(t.largestUlps <= all.largestUlps)) {
            all.largestUlps = t.largestUlps;
            all.worstInput = t.worstInput;
        }
        all.notNearest += t.notNearest;
    }
    const bool within = all.largestUlps <= boundUlps;
    std::printf("%s: %" PRIu64 " values, largest error %.9f ulp (at %.9g), bound %.6f ulp, %" PRIu64
                " not the nearest float: %s\n",
                what, uint64_t{lastBits} - firstBits + 1, all.largestUlps, all.worstInput, boundUlps,
                all.notNearest, within ? "within" : "EXCEEDED");
    return within ? 0 : 1;
}

} // namespace tavelin::check
