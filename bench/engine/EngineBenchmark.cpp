// Cost of the engine per stereo frame at 48 kHz in 512-frame blocks.
// Counters: per_frame (time per stereo frame), realtime (how many times faster
// than real time). On a shared machine run with --benchmark_repetitions=10 and
// read the "_min" rows: the fastest repetition is the engine's own cost (its
// realtime counter is the slowest one, so take 1 / (48000 * per_frame)).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "DuckingEngine.hpp"
#include "Signals.hpp"

namespace {

using namespace tavelin;
using namespace tavelin::testing;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr size_t kSceneFrames = 4 * 48000; // four bars of kicks, looped

enum class Scene { BellDucking, FullBandDucking, Silence, DenormalTail };

StereoBuffers makeScene(Scene scene)
{
    switch (scene) {
    case Scene::Silence:
        return StereoBuffers(silence(kSceneFrames), silence(kSceneFrames));
    case Scene::DenormalTail: {
        // A tail that has decayed to about 1e-30 and keeps decaying.
        std::vector<float> tail(kSceneFrames);
        for (size_t i = 0; i < kSceneFrames; ++i)
            tail[i] = static_cast<float>(1e-30 * std::exp(-static_cast<double>(i) / 20000.0) *
                                         std::sin(kTwoPi * 80.0 * i / kRate));
        return StereoBuffers(tail, tail);
    }
    default:
        // Kicks every half second keep the reduction moving: attack, hold, release.
        return StereoBuffers(bassAndPad(0.25, kRate, kSceneFrames), kicks(0.9, 0.5, kRate, kSceneFrames));
    }
}

void runScene(benchmark::State& state, Scene scene)
{
    StereoBuffers audio = makeScene(scene);
    DuckingEngine engine;
    engine.settings[kMode] = scene == Scene::FullBandDucking ? 1.0f : 0.0f;
    engine.reset(kRate);
    for (size_t first = 0; first + kBlock <= audio.frames(); first += kBlock) { // settle the smoothers
        const StereoBuffers::Block block = audio.at(first);
        engine.process(block.inputs, block.outputs, kBlock);
    }

    size_t first = 0;
    double reductionSum = 0.0;
    for (auto _ : state) {
        const StereoBuffers::Block block = audio.at(first);
        engine.process(block.inputs, block.outputs, kBlock);
        benchmark::DoNotOptimize(audio.outLeft.data());
        benchmark::ClobberMemory();
        reductionSum += engine.meters.reduction;
        first += kBlock;
        if (first + kBlock > audio.frames())
            first = 0;
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    // Seconds per stereo frame (printed with its SI prefix, e.g. "19n"), and
    // seconds of 48 kHz audio processed per second.
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
    state.counters["mean_reduction_db"] = reductionSum / static_cast<double>(state.iterations());
}

void BM_BellDucking(benchmark::State& state)
{
    runScene(state, Scene::BellDucking);
}
void BM_FullBandDucking(benchmark::State& state)
{
    runScene(state, Scene::FullBandDucking);
}
void BM_Silence(benchmark::State& state)
{
    runScene(state, Scene::Silence);
}
void BM_DenormalTail(benchmark::State& state)
{
    runScene(state, Scene::DenormalTail);
}

// The machine may be shared: the fastest repetition is the engine's own cost.
double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_BellDucking)->ComputeStatistics("min", fastest);
BENCHMARK(BM_FullBandDucking)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Silence)->ComputeStatistics("min", fastest);
BENCHMARK(BM_DenormalTail)->ComputeStatistics("min", fastest);

} // namespace

BENCHMARK_MAIN();
