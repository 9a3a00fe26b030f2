// Checks bellAmplitudeInline against the library's pow wherever it answers,
// over 200 million gains of -18 to 0 dB: evenly spread values, values with
// random bits in every binade the engine meets (a reduction below 1e-8 dB is
// 0), and the gains of release curves. Exits 1 when one differs. Takes some seconds on four threads.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "BellAmplitude.hpp"
#include "GainComputer.hpp"

namespace {

using namespace tavelin;

constexpr unsigned kThreads = 4;
constexpr uint64_t kGainsPerThread = 50'000'000;

struct Tally {
    uint64_t checked = 0, inDoubt = 0, differ = 0;
};

// A gain of -18 to 0 dB; which kind depends on i.
double gainFor(uint64_t i, std::mt19937_64& random)
{
    switch (i % 3) {
    case 0: // even spread
        return -18.0 * std::ldexp(static_cast<double>(random() >> 11), -53);
    case 1: { // random mantissa in a binade of 2^-27 ... 16
        const int exponent = -static_cast<int>(random() % 31) + 3;
        return -std::ldexp(1.0 + std::ldexp(static_cast<double>(random() >> 12), -52), exponent) / 2.0;
    }
    default: { // a release from full depth, as the ballistics produce it
        const double coefficient = 1.0 - std::ldexp(static_cast<double>(random() % 4096 + 1), -20);
        const double gainDb = -18.0 * std::pow(coefficient, static_cast<double>(random() % 200000));
        return gainDb > -kReductionFloorDb ? 0.0 : gainDb;
    }
    }
}

void check(unsigned thread, Tally& tally)
{
    std::mt19937_64 random(thread + 1);
    for (uint64_t i = 0; i < kGainsPerThread; ++i) {
        double gainDb = gainFor(i, random);
        if (!(gainDb >= -18.0))
            gainDb = -18.0;
        ++tally.checked;
        double amplitude;
        if (!bellAmplitudeInline(gainDb, amplitude)) {
            ++tally.inDoubt;
            continue;
        }
        const double expected = bellAmplitudeLibrary(gainDb);
        if (std::memcmp(&amplitude, &expected, sizeof amplitude) != 0 && tally.differ++ < 5)
            std::printf("bell amplitude %a: %a, library %a\n", gainDb, amplitude, expected);
    }
}

} // namespace

int main()
{
    std::vector<Tally> tallies(kThreads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back(check, t, std::ref(tallies[t]));
    for (auto& thread : threads)
        thread.join();
    Tally total;
    for (const Tally& t : tallies) {
        total.checked += t.checked;
        total.inDoubt += t.inDoubt;
        total.differ += t.differ;
    }
    std::printf("bell amplitude: %" PRIu64 " gains checked, %" PRIu64 " left to the library, %" PRIu64
                " differ\n",
                total.checked, total.inDoubt, total.differ);
    return total.differ == 0 ? 0 : 1;
}
