// The whole engine on a generated scene: kicks on the sidechain, a bass at
// 80 Hz and a pad at 5 kHz on the track. Windowed levels must show a musical
// duck: the bass gives way under each kick and comes back, the pad stays.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "EngineHarness.hpp"

namespace tavelin::testing {
namespace {

constexpr double kRate = 48000.0;
constexpr size_t kFrames = 48000;
constexpr size_t kWindow = 960; // 20 ms

double rms(const std::vector<float>& signal, size_t first)
{
    double sum = 0.0;
    for (size_t i = first; i < first + kWindow; ++i)
        sum += double(signal[i]) * signal[i];
    return std::sqrt(sum / kWindow);
}

// Gain of `frequency` through the engine per 20 ms window, in dB. The cut
// depends only on the sidechain, so each component is rendered on its own.
std::vector<double> windowGainsDb(double frequency, float mode)
{
    DuckingEngine engine = makeEngine(kRate, {{kMode, mode}});
    StereoScene scene(sine(frequency, 0.25, kRate, kFrames), kicks(0.9, 0.5, kRate, kFrames));
    scene.processAll(engine, 256);
    std::vector<double> gains;
    for (size_t first = 0; first + kWindow <= kFrames; first += kWindow)
        gains.push_back(toDb(rms(scene.outLeft, first) / rms(scene.mainLeft, first)));
    return gains;
}

TEST(Scene, KicksDuckTheBassAndLeaveThePad)
{
    const std::vector<double> bass = windowGainsDb(80.0, 0.0f);
    const std::vector<double> pad = windowGainsDb(5000.0, 0.0f);
    // Kicks start at 0 and 500 ms and stay above the -28 dB threshold for
    // about 260 ms; then 25 ms of hold and a 140 ms release that has not
    // finished when the next kick arrives.
    struct Expectation {
        size_t window;
        double bassDb, tolerance;
    };
    const Expectation expectations[] = {
        {2, -5.9, 0.1},   {8, -6.0, 0.02},  {12, -6.0, 0.02}, // under the first kick
        {16, -5.1, 0.3},  {20, -3.1, 0.3},  {24, -1.75, 0.3}, // releasing
        {26, -6.0, 0.05}, {32, -6.0, 0.02},                   // the second kick
    };
    std::ofstream trace;
    for (const Expectation& e : expectations) {
        EXPECT_NEAR(bass[e.window], e.bassDb, e.tolerance) << "window " << e.window;
        EXPECT_NEAR(pad[e.window], 0.0, 0.02) << "window " << e.window;
    }
    if (::testing::Test::HasFailure()) {
        trace.open("scene_failure.csv");
        trace << "window_ms,bass_db,pad_db\n";
        for (size_t w = 0; w < bass.size(); ++w)
            trace << w * 20 << ',' << bass[w] << ',' << pad[w] << '\n';
    }
}

TEST(Scene, FullBandDucksEverythingAlike)
{
    const std::vector<double> bass = windowGainsDb(80.0, 1.0f);
    const std::vector<double> pad = windowGainsDb(5000.0, 1.0f);
    for (size_t w = 0; w < bass.size(); ++w)
        if (w % 25 >= 2) { // a window where a kick starts holds a fraction of a bass cycle
            EXPECT_NEAR(bass[w], pad[w], 0.15) << "window " << w;
        }
    EXPECT_NEAR(pad[10], -6.0, 0.05);
}

} // namespace
} // namespace tavelin::testing
