// Cost of the engine at 48 kHz. Counters: per_frame (time per stereo frame)
// and realtime (how many times faster than real time); the block-deadline
// benchmark times each 512-frame block of kicks on their own and reports the
// mean and the 99th percentile. On a shared machine run with
//   --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
// and read the "_min" rows: the fastest repetition is the engine's own cost.
// Where the processor has AVX2, the portable build of the signal path runs
// too ("portable/..."). Configured with HOLLOWTAP_BASELINE_DSP, every
// benchmark also runs on that other commit's engine ("baseline/..."),
// interleaved in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "DuckingEngine.hpp"
#include "Signals.hpp"
#if HOLLOWTAP_HAS_BASELINE
#include "BaselineEngine.hpp"
#endif

namespace {

using namespace tavelin;
using namespace tavelin::testing;

constexpr double kRate = 48000.0;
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

// This tree's engine, running one build of its signal path.
template <SignalPathBuild kBuild> struct OwnEngine {
    DuckingEngine engine;
    void setUp(float mode)
    {
        engine.useSignalPathBuild(kBuild);
        engine.settings[kMode] = mode;
        engine.reset(kRate);
    }
    void process(StereoBuffers::Block b, uint32_t frames) { engine.process(b.inputs, b.outputs, frames); }
    float reduction() const { return engine.meters.reduction; }
};

#if HOLLOWTAP_HAS_BASELINE
struct OtherEngine {
    BaselineEngine engine;
    void setUp(float mode)
    {
        EngineSettings settings = defaultEngineSettings();
        settings[kMode] = mode;
        engine.setSettings(settings.data());
        engine.reset(kRate);
    }
    void process(StereoBuffers::Block b, uint32_t frames) { engine.process(b.inputs, b.outputs, frames); }
    float reduction() const { return engine.reductionMeter(); }
};
#endif

// The scene looped in blocks of `block` frames, after one pass to settle.
template <typename Engine> void runScene(benchmark::State& state, Scene scene, uint32_t block)
{
    StereoBuffers audio = makeScene(scene);
    Engine engine;
    engine.setUp(scene == Scene::FullBandDucking ? 1.0f : 0.0f);
    for (size_t first = 0; first + block <= audio.frames(); first += block)
        engine.process(audio.at(first), block);

    size_t first = 0;
    double reductionSum = 0.0;
    for (auto _ : state) {
        engine.process(audio.at(first), block);
        benchmark::DoNotOptimize(audio.outLeft.data());
        benchmark::ClobberMemory();
        reductionSum += engine.reduction();
        first += block;
        if (first + block > audio.frames())
            first = 0;
    }
    const double frames = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    // Seconds per stereo frame (printed with its SI prefix, e.g. "9n"), and
    // seconds of 48 kHz audio processed per second.
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
    state.counters["mean_reduction_db"] = reductionSum / static_cast<double>(state.iterations());
}

// Every 512-frame block of the kicks scene timed on its own: the block that
// sets a host's deadline is the slow one, not the average.
template <typename Engine> void blockDeadline(benchmark::State& state)
{
    constexpr uint32_t kBlock = 512;
    StereoBuffers audio = makeScene(Scene::BellDucking);
    Engine engine;
    engine.setUp(0.0f);
    const size_t blocks = audio.frames() / kBlock;
    std::vector<double> seconds(blocks);
    for (auto _ : state) {
        for (size_t b = 0; b < blocks; ++b) {
            const auto start = std::chrono::steady_clock::now();
            engine.process(audio.at(b * kBlock), kBlock);
            benchmark::ClobberMemory();
            seconds[b] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    // The last pass, on an engine long past its reset.
    double sum = 0.0;
    for (const double s : seconds)
        sum += s;
    std::sort(seconds.begin(), seconds.end());
    state.counters["mean_block"] = sum / static_cast<double>(blocks);
    state.counters["p99_block"] = seconds[blocks * 99 / 100];
    state.counters["max_block"] = seconds.back();
}

double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

template <typename Engine> void registerFor(const std::string& engineName)
{
    const struct {
        const char* name;
        Scene scene;
        std::vector<uint32_t> blocks;
    } rows[] = {
        {"BellDucking", Scene::BellDucking, {512, 64, 32}},
        {"FullBandDucking", Scene::FullBandDucking, {512, 64, 32}},
        {"Silence", Scene::Silence, {512}},
        {"DenormalTail", Scene::DenormalTail, {512}},
    };
    for (const auto& row : rows)
        for (const uint32_t block : row.blocks)
            benchmark::RegisterBenchmark((engineName + "/" + row.name + "/" + std::to_string(block)).c_str(),
                                         [scene = row.scene, block](benchmark::State& state) {
                                             runScene<Engine>(state, scene, block);
                                         })
                ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark((engineName + "/BlockDeadline/512").c_str(), blockDeadline<Engine>)
        ->Iterations(10)
        ->ComputeStatistics("min", fastest);
}

} // namespace

int main(int argc, char** argv)
{
    // "engine" runs the widest build this processor has, as the plug-in does.
    registerFor<OwnEngine<SignalPathBuild::kAvx2>>("engine");
    if (canRun(SignalPathBuild::kAvx2))
        registerFor<OwnEngine<SignalPathBuild::kPortable>>("portable");
#if HOLLOWTAP_HAS_BASELINE
    registerFor<OtherEngine>("baseline");
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
