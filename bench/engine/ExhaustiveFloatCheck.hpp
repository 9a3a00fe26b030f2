// Runs a comparison over every single-precision value whose bit pattern lies in
// a range, on four threads, and reports the differences: the proof that a fast
// path gives the library's float for each input it can meet.
#pragma once

#include <cinttypes>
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

// fast and reference map a float to a float; what counts is the bits. Prints
// the first few differences and a summary; returns the exit status (0 when
// none differs).
template <typename Fast, typename Reference>
int compareEveryFloat(const char* what, uint32_t firstBits, uint32_t lastBits, Fast fast, Reference reference)
{
    constexpr unsigned kThreads = 4;
    std::vector<uint64_t> differences(kThreads, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (uint64_t bits = uint64_t{firstBits} + t; bits <= lastBits; bits += kThreads) {
                const float value = fromBits(static_cast<uint32_t>(bits));
                const float got = fast(value);
                const float expected = reference(value);
                if (bitsOf(got) != bitsOf(expected) && differences[t]++ < 5)
                    std::printf("%s %.9g: %.9g, library %.9g\n", what, value, got, expected);
            }
        });
    for (auto& thread : threads)
        thread.join();
    uint64_t total = 0;
    for (const uint64_t d : differences)
        total += d;
    std::printf("%s: %" PRIu64 " values checked, %" PRIu64 " differ\n", what,
                uint64_t{lastBits} - firstBits + 1, total);
    return total == 0 ? 0 : 1;
}

} // namespace tavelin::check
