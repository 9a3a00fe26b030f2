// Renders one second of kicks on the sidechain against a bass (80 Hz) and a
// pad (5 kHz) on the main input, and prints, per 20 ms window, the reduction
// and how much each component lost. The cut depends only on the sidechain, so
// rendering each component on its own shows its own change exactly.
#include <cmath>
#include <cstdio>

#include "DuckingEngine.hpp"
#include "Signals.hpp"

using namespace tavelin;
using namespace tavelin::testing;

namespace {

constexpr double kRate = 48000.0;
constexpr size_t kFrames = 48000;
constexpr size_t kWindow = 960;

double rms(const std::vector<float>& v, size_t first, size_t count)
{
    double sum = 0.0;
    for (size_t i = first; i < first + count; ++i)
        sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum / count);
}

struct Render {
    StereoBuffers scene;
    std::vector<float> reduction; // meter per window
};

Render render(std::vector<float> main, float mode)
{
    Render r{StereoBuffers(std::move(main), kicks(0.9, 0.5, kRate, kFrames)), {}};
    DuckingEngine engine;
    engine.settings[kMode] = mode;
    engine.reset(kRate);
    for (size_t first = 0; first < kFrames; first += kWindow) {
        const StereoBuffers::Block block = r.scene.at(first);
        engine.process(block.inputs, block.outputs, kWindow);
        r.reduction.push_back(engine.meters.reduction);
    }
    return r;
}

void report(const char* title, float mode)
{
    const Render bass = render(sine(80.0, 0.25, kRate, kFrames), mode);
    const Render pad = render(sine(5000.0, 0.25, kRate, kFrames), mode);
    std::printf("%s\n  time ms  reduction dB   80 Hz dB   5 kHz dB\n", title);
    for (size_t w = 0; w < kFrames / kWindow; ++w) {
        const size_t first = w * kWindow;
        const double bassDb = 20.0 * std::log10(rms(bass.scene.outLeft, first, kWindow) /
                                                rms(bass.scene.mainLeft, first, kWindow));
        const double padDb = 20.0 * std::log10(rms(pad.scene.outLeft, first, kWindow) /
                                               rms(pad.scene.mainLeft, first, kWindow));
        std::printf("  %7zu  %12.2f  %9.2f  %9.2f\n", first * 1000 / static_cast<size_t>(kRate),
                    bass.reduction[w], bassDb, padDb);
    }
}

} // namespace

int main()
{
    report("Bell on 80 Hz, 2.5 octaves (factory defaults)", 0.0f);
    report("Full band", 1.0f);
    return 0;
}
