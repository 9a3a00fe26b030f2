// Flush-to-zero and denormals-are-zero for the length of one block, restoring
// the host's floating-point mode afterwards. Explicit thresholds cover the
// filter states and the reduction; this covers what approaches 0 without one
// (envelope, smoothers, decaying products).
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TAVELIN_HAS_MXCSR 1
#endif

namespace tavelin {

class ScopedDenormalFlush {
public:
#ifdef TAVELIN_HAS_MXCSR
    ScopedDenormalFlush() noexcept : fSaved(_mm_getcsr())
    {
        _mm_setcsr(fSaved | kFlushToZero | kDenormalsAreZero);
    }
    ~ScopedDenormalFlush()
    {
        _mm_setcsr(fSaved);
    }

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned fSaved;
#else
    ScopedDenormalFlush() noexcept
    {
    }
#endif

public:
    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;
};

} // namespace tavelin
