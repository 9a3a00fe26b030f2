// Test signals and small audio helpers for the host tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace hollowtap::host::test {

// Four input channels (main L/R, sidechain L/R) and two outputs of one length.
struct StereoScene {
    std::vector<float> mainL, mainR, sideL, sideR;

    size_t frames() const noexcept { return mainL.size(); }
};

// A reproducible "mix": a bass tone with a little noise on the track, and a
// lead that enters in bursts on the sidechain, so the cut moves all the time.
inline StereoScene musicScene(double sampleRate, double seconds)
{
    const size_t frames = static_cast<size_t>(sampleRate * seconds);
    StereoScene scene;
    scene.mainL.resize(frames);
    scene.mainR.resize(frames);
    scene.sideL.resize(frames);
    scene.sideR.resize(frames);
    uint32_t noise = 12345u;
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.02;
        scene.mainL[i] =
            static_cast<float>(0.4 * std::sin(2 * pi * 80 * t) + 0.2 * std::sin(2 * pi * 1200 * t) + hiss);
        scene.mainR[i] = static_cast<float>(0.4 * std::sin(2 * pi * 80 * t + 0.3) +
                                            0.2 * std::sin(2 * pi * 900 * t) - hiss);
        // Bursts of 150 ms every 400 ms: kick-like at 70 Hz.
        const double phase = std::fmod(t, 0.4);
        const double burst = phase < 0.15 ? std::exp(-phase * 20.0) : 0.0;
        scene.sideL[i] = static_cast<float>(0.9 * burst * std::sin(2 * pi * 70 * t));
        scene.sideR[i] = static_cast<float>(0.8 * burst * std::sin(2 * pi * 70 * t + 0.1));
    }
    return scene;
}

inline std::vector<float> sine(double sampleRate, double frequency, double amplitude, size_t frames)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979323846 * frequency *
                                                         static_cast<double>(i) / sampleRate));
    return out;
}

inline float peak(const float* data, size_t begin, size_t end)
{
    float p = 0.0f;
    for (size_t i = begin; i < end; ++i)
        p = std::max(p, std::fabs(data[i]));
    return p;
}

} // namespace hollowtap::host::test
