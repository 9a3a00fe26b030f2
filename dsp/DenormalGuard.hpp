// Flush-to-zero (and, on x86, denormals-are-zero) for the length of one block,
// restoring the host's floating-point mode afterwards. Explicit thresholds
// cover the filter states and the reduction; this covers what approaches 0
// without one (envelope, glides, decaying products).
#pragma once

#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace tavelin {
namespace floatmode {

#if defined(__SSE__)
using Word = unsigned;                   // MXCSR
constexpr Word kFlushDenormals = 0x8040; // FTZ | DAZ
inline Word read() noexcept
{
    return _mm_getcsr();
}
inline void write(Word mode) noexcept
{
    _mm_setcsr(mode);
}
#elif defined(__aarch64__)
using Word = uint64_t;                          // FPCR
constexpr Word kFlushDenormals = Word{1} << 24; // FZ
inline Word read() noexcept
{
    Word mode;
    asm volatile("mrs %0, fpcr" : "=r"(mode));
    return mode;
}
inline void write(Word mode) noexcept
{
    asm volatile("msr fpcr, %0" : : "r"(mode));
}
#else
using Word = unsigned;
constexpr Word kFlushDenormals = 0;
inline Word read() noexcept
{
    return 0;
}
inline void write(Word) noexcept
{
}
#endif

} // namespace floatmode

class ScopedDenormalFlush {
public:
    ScopedDenormalFlush() noexcept : fSaved(floatmode::read())
    {
        floatmode::write(fSaved | floatmode::kFlushDenormals);
    }
    ~ScopedDenormalFlush() { floatmode::write(fSaved); }
    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

private:
    floatmode::Word fSaved;
};

} // namespace tavelin
