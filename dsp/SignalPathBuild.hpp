// The signal path is compiled once for every instruction set it has a build
// for (CMakeLists.txt): the same source, each build's code in a namespace of
// its own, so an inline function compiled for a wider instruction set is never
// linked into code that runs on every processor. The engine picks one build
// when it is made (DuckingEngine::useSignalPathBuild).
#pragma once

#include <cstdint>

#ifndef HOLLOWTAP_SIGNAL_PATH_BUILD
#define HOLLOWTAP_SIGNAL_PATH_BUILD portable
#endif

namespace tavelin {

enum class SignalPathBuild : uint8_t {
    kPortable, // baseline x86-64 (SSE2), or any other processor
    kAvx2,     // x86-64 with AVX2; no fused multiply-add, so the same bits
};

// Whether this binary holds the build and this processor can run it.
bool canRun(SignalPathBuild build) noexcept;

// The widest build this processor can run.
SignalPathBuild widestRunnableBuild() noexcept;

} // namespace tavelin
