#include "DuckingEngine.hpp"

#include <cmath>

#include "BlockConstants.hpp"
#include "DenormalGuard.hpp"
#include "FrameLoop.hpp"

#if defined(__x86_64__) && defined(__ELF__) && !defined(__clang_analyzer__)
#define TAVELIN_CLONE_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define TAVELIN_CLONE_FOR_AVX2
#endif

namespace tavelin {

namespace {

constexpr double kLowestSampleRate = 8000.0;
constexpr double kFallbackSampleRate = 48000.0;

} // namespace

DuckingEngine::DuckingEngine() noexcept
{
    resetRunningState();
}

void DuckingEngine::reset(double rate) noexcept
{
    sampleRate = std::isfinite(rate) && rate >= kLowestSampleRate ? rate : kFallbackSampleRate;
    resetRunningState();
}

void DuckingEngine::resetRunningState() noexcept
{
    envelope = 0.0;
    reductionDb = 0.0;
    heldDb = 0.0;
    holdSamples = 0.0;
    mixSmooth = 0.0;
    outputGainSmooth = 1.0;
    zoneFrequencySmooth = settings[kFrequency];
    zoneWidthSmooth = settings[kWidth];
    sampleCounter = 0;
    keyFrequencySmooth = keyFrequencyTarget(settings);
    keyWidthSmooth = keyWidthTarget(settings);
    normalWeight = 1.0;
    keyListenWeight = 0.0;
    differenceWeight = 0.0;
    fullBandWeight = settings[kMode];
    cutLeft.clearState();
    cutRight.clearState();
    keyLeft.clearState();
    keyRight.clearState();
    meters = MeterReadings{};
}

// Built twice, for AVX2 and for any x86-64; the loader picks one for the CPU.
// Both do the same IEEE operations (no fused multiply-add), so they give the
// same bits. Flattened: every helper of the sample loop is inlined, so the
// loop's stretches without calls keep their state in registers.
TAVELIN_CLONE_FOR_AVX2 __attribute__((flatten)) void
DuckingEngine::process(const float* const* inputs, float* const* outputs, uint32_t frames) noexcept
{
    const ScopedDenormalFlush noDenormals;
    const BlockConstants block = makeBlockConstants(settings, sampleRate);
    FrameLoop loop(*this, fKeyCoefficients, fCutCoefficients, block, inputs, outputs);
    loop.run(frames);
    loop.finish(frames);
}

} // namespace tavelin
