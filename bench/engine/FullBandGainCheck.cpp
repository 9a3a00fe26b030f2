// Checks fullBandGain against the library's dbToGain for every single-precision
// reduction from 0 to 18 dB (about 1.1 billion values). Prints the count of
// differences; exits 1 when there is one. Takes some seconds on four threads.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "FullBandGain.hpp"

using namespace tavelin;

namespace {

uint32_t bitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float fromBits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

int main()
{
    constexpr unsigned kThreads = 4;
    const uint32_t last = bitsOf(18.0f);
    std::vector<uint64_t> differences(kThreads, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (uint32_t bits = t; bits <= last; bits += kThreads) {
                const float reduction = fromBits(bits);
                const float fast = fullBandGain(reduction);
                const float reference = dbToGain(-reduction);
                if (bitsOf(fast) != bitsOf(reference)) {
                    if (differences[t]++ < 5)
                        std::printf("reduction %.9g dB: %.9g, library %.9g\n", reduction, fast, reference);
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    uint64_t total = 0;
    for (const uint64_t d : differences)
        total += d;
    std::printf("%" PRIu32 " reductions checked, %" PRIu64 " differ\n", last + 1, total);
    return total == 0 ? 0 : 1;
}
