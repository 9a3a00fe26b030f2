// How many times faster than real time `hollowtap render` runs on a
// 10-minute stereo 48 kHz track with a lead: files in, plug-in, file out.
// Target: 300x or more. Run: build/bench/render/bench_render
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoScene.hpp"
#include "RenderFile.hpp"

namespace {

constexpr int kRate = 48000;
constexpr double kMinutes = 10.0;

// The demo scene, repeated to ten minutes, as 24-bit WAVs in a scratch folder.
struct LongScene {
    std::filesystem::path folder;
    std::string track, lead;

    LongScene()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hollowtap-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        track = (folder / "track.wav").string();
        lead = (folder / "lead.wav").string();
        const hollowtap::DemoScene scene = hollowtap::synthesiseDemoScene(kRate);
        write(track, scene.track);
        write(lead, scene.lead);
    }
    ~LongScene() { std::filesystem::remove_all(folder); }

    static void write(const std::string& path, const hollowtap::StereoSignal& signal)
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        const size_t total = static_cast<size_t>(kMinutes * 60 * kRate);
        std::vector<float> interleaved(2 * signal.left.size());
        for (size_t i = 0; i < signal.left.size(); ++i) {
            interleaved[2 * i] = signal.left[i];
            interleaved[2 * i + 1] = signal.right[i];
        }
        for (size_t written = 0; written < total; written += signal.left.size()) {
            const size_t frames = std::min(signal.left.size(), total - written);
            sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
        }
        sf_close(file);
    }
};

void renderTenMinutes(benchmark::State& state, bool withPlot)
{
    static const LongScene scene;
    hollowtap::Options options;
    options.command = hollowtap::Command::Render;
    options.trackPath = scene.track;
    options.sidechainPath = scene.lead;
    options.outputPath = (scene.folder / "out.wav").string();
    if (withPlot)
        options.plotPath = (scene.folder / "out.png").string();
    options.program = "1";
    options.force = true;

    for (auto _ : state) {
        const hollowtap::RenderReport report = hollowtap::renderFile(options);
        benchmark::DoNotOptimize(report.stats.largestReductionDb);
    }
    const double audioSeconds = kMinutes * 60.0 * static_cast<double>(state.iterations());
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(renderTenMinutes, wav24, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(renderTenMinutes, wav24_with_plot, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK_MAIN();
