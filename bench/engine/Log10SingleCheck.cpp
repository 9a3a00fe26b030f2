// Checks log10Single against the library-based log10SingleLibrary for every
// positive normal float (about 2.1 billion values; the others take the library
// path by construction). Prints the count of differences and of values that
// took the library path; exits 1 when one differs. Takes some seconds on four
// threads.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "Log10Single.hpp"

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
    constexpr uint32_t kFirst = 0x00800000, kLast = 0x7f7fffff; // smallest and largest normal
    std::vector<uint64_t> differences(kThreads, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (uint32_t bits = kFirst + t; bits <= kLast; bits += kThreads) {
                const float value = fromBits(bits);
                const float fast = log10Single(value);
                const float reference = log10SingleLibrary(value);
                if (bitsOf(fast) != bitsOf(reference)) {
                    if (differences[t]++ < 5)
                        std::printf("log10 %.9g: %.9g, library %.9g\n", value, fast, reference);
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    uint64_t total = 0;
    for (const uint64_t d : differences)
        total += d;
    std::printf("%" PRIu32 " values checked, %" PRIu64 " differ\n", kLast - kFirst + 1, total);
    return total == 0 ? 0 : 1;
}
