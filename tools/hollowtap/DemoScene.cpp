#include "DemoScene.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace hollowtap {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kBeatSeconds = 0.5; // 120 beats per minute
constexpr int kBars = 6;
constexpr int kSilentBars = 2; // bars before the kick enters

// Fundamental frequencies in Hz.
constexpr double kE2 = 82.41, kG2 = 98.00, kA2 = 110.00, kD2 = 73.42;
// One bass note per half bar: E minor, rising to A, back through D.
constexpr double kBassLine[] = {kE2, kE2, kG2, kA2, kE2, kE2, kD2, kG2,
                                kE2, kE2, kG2, kA2, kE2, kE2, kD2, kG2};
// The pad's chord, E minor, held throughout.
constexpr double kPadChord[] = {164.81, 196.00, 246.94, 329.63};

// Kick: a sine falling from 150 Hz to 50 Hz with a short click, peaking near -2 dBFS
// and gone within a quarter of a second, so the release shows between beats.
double kickSample(double t)
{
    if (t < 0.0 || t > 0.45)
        return 0.0;
    const double sweepSeconds = 0.03;
    const double phase = kTwoPi * (50.0 * t + 100.0 * sweepSeconds * (1.0 - std::exp(-t / sweepSeconds)));
    const double body = std::sin(phase) * std::exp(-t / 0.06);
    const double click = std::sin(kTwoPi * 1800.0 * t) * std::exp(-t / 0.002) * 0.25;
    const double fadeOut = t > 0.4 ? (0.45 - t) / 0.05 : 1.0;
    return 0.8 * (body + click) * fadeOut;
}

// A rounded saw: the first six harmonics with falling weights.
double bassWave(double phase)
{
    double sum = 0.0;
    for (int n = 1; n <= 6; ++n)
        sum += std::sin(n * phase) / (n * n * 0.5 + 0.5);
    return sum;
}

} // namespace

DemoScene synthesiseDemoScene(int sampleRate)
{
    DemoScene scene;
    scene.sampleRate = sampleRate;
    scene.kickEntrySeconds = kSilentBars * 4 * kBeatSeconds;
    const double rate = sampleRate;
    const auto frames = static_cast<size_t>(kBars * 4 * kBeatSeconds * rate);
    for (StereoSignal* signal : {&scene.lead, &scene.track}) {
        signal->left.assign(frames, 0.0f);
        signal->right.assign(frames, 0.0f);
    }

    const double noteSeconds = 2 * kBeatSeconds;
    double bassPhase = 0.0;
    double padPhases[2][4] = {};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;

        const double sinceEntry = t - scene.kickEntrySeconds;
        const double kick = sinceEntry < 0.0 ? 0.0 : kickSample(std::fmod(sinceEntry, kBeatSeconds));
        scene.lead.left[i] = scene.lead.right[i] = static_cast<float>(kick);

        // Bass: phase-continuous across notes, each note shaped so joins never click.
        const auto note = static_cast<size_t>(t / noteSeconds) % std::size(kBassLine);
        const double inNote = std::fmod(t, noteSeconds);
        const double bassShape = std::min({1.0, inNote / 0.01, (noteSeconds - inNote) / 0.03});
        bassPhase = std::fmod(bassPhase + kTwoPi * kBassLine[note] / rate, kTwoPi);
        const double bass = 0.2 * bassShape * bassWave(bassPhase);

        // Pad: each chord note detuned apart on the two sides, fading in over a second.
        const double padShape = std::min(1.0, t / 1.0) * std::min(1.0, (frames / rate - t) / 0.5);
        double pad[2] = {0.0, 0.0};
        for (int side = 0; side < 2; ++side) {
            const double detune = side == 0 ? 0.997 : 1.003;
            for (size_t voice = 0; voice < std::size(kPadChord); ++voice) {
                double& phase = padPhases[side][voice];
                phase = std::fmod(phase + kTwoPi * kPadChord[voice] * detune / rate, kTwoPi);
                pad[side] += std::sin(phase) + 0.3 * std::sin(2 * phase);
            }
            pad[side] *= 0.045 * padShape;
        }
        scene.track.left[i] = static_cast<float>(bass + pad[0]);
        scene.track.right[i] = static_cast<float>(bass + pad[1]);
    }
    return scene;
}

} // namespace hollowtap
