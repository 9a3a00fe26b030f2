// The block frame: constants, then the signal path (SignalPath.cpp, in the
// build the engine runs), then the meters.
#include "DuckingEngine.hpp"

#include <cmath>

#include "BlockConstants.hpp"
#include "DenormalGuard.hpp"
#include "Meters.hpp"
#include "SignalPath.hpp"

namespace tavelin {

#if HOLLOWTAP_HAS_AVX2_BUILD
namespace avx2 {
void runSignalPath(DuckingEngine& e, const float* const* inputs, const BlockConstants& c,
                   float* const* outputs, uint32_t frames, BlockMeters& maxima) noexcept;
} // namespace avx2
#endif

bool canRun(SignalPathBuild build) noexcept
{
    switch (build) {
    case SignalPathBuild::kPortable:
        return true;
    case SignalPathBuild::kAvx2:
#if HOLLOWTAP_HAS_AVX2_BUILD
        __builtin_cpu_init(); // may run before the run-time library's own constructors
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

SignalPathBuild widestRunnableBuild() noexcept
{
    return canRun(SignalPathBuild::kAvx2) ? SignalPathBuild::kAvx2 : SignalPathBuild::kPortable;
}

namespace {

constexpr double kLowestSampleRate = 8000.0;
constexpr double kFallbackSampleRate = 48000.0;

} // namespace

DuckingEngine::DuckingEngine() noexcept
{
    useSignalPathBuild(widestRunnableBuild());
    resetRunningState();
}

void DuckingEngine::useSignalPathBuild(SignalPathBuild build) noexcept
{
    fBuild = canRun(build) ? build : SignalPathBuild::kPortable;
#if HOLLOWTAP_HAS_AVX2_BUILD
    fRunSignalPath = fBuild == SignalPathBuild::kAvx2 ? avx2::runSignalPath : portable::runSignalPath;
#else
    fRunSignalPath = runSignalPath;
#endif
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

void DuckingEngine::process(const float* const* inputs, float* const* outputs, uint32_t frames) noexcept
{
    const ScopedDenormalFlush noDenormals;
    BlockConstants c = fBlockConstants.constants(settings, sampleRate);
    c.fullBandOut = fullBandWeight == 0.0 && c.fullBandTarget == 0.0;
    BlockMeters maxima;
    if (frames > 0 && silentAndSettled(inputs, c, frames)) {
        passSilence(c, outputs, frames);
    } else {
        fRunSignalPath(*this, inputs, c, outputs, frames, maxima);
    }
    sampleCounter += frames;
    meters = maxima.readings(c);
}

} // namespace tavelin
