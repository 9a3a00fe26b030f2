// Generated test and benchmark signals, and the buffers an engine runs on.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace tavelin::testing {

constexpr double kTwoPi = 6.283185307179586;

inline std::vector<float> sine(double frequency, double amplitude, double sampleRate, size_t frames,
                               double phase = 0.0)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(kTwoPi * frequency * i / sampleRate + phase));
    return out;
}

inline std::vector<float> silence(size_t frames)
{
    return std::vector<float>(frames, 0.0f);
}

// Kick-like bursts: a falling sine sweep from 120 to 45 Hz with a fast decay,
// one every `periodSeconds`.
inline std::vector<float> kicks(double amplitude, double periodSeconds, double sampleRate, size_t frames)
{
    std::vector<float> out(frames);
    const size_t period = static_cast<size_t>(periodSeconds * sampleRate);
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i % period) / sampleRate;
        if (i % period == 0)
            phase = 0.0;
        const double frequency = 45.0 + 75.0 * std::exp(-t / 0.03);
        phase += kTwoPi * frequency / sampleRate;
        out[i] = static_cast<float>(amplitude * std::exp(-t / 0.12) * std::sin(phase));
    }
    return out;
}

// Bass line at 80 Hz plus a pad at 5 kHz, each at `amplitude`.
inline std::vector<float> bassAndPad(double amplitude, double sampleRate, size_t frames)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = i / sampleRate;
        out[i] =
            static_cast<float>(amplitude * (std::sin(kTwoPi * 80.0 * t) + std::sin(kTwoPi * 5000.0 * t)));
    }
    return out;
}

inline std::vector<float> noise(double amplitude, size_t frames, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> out(frames);
    for (auto& s : out)
        s = static_cast<float>(amplitude) * uniform(random);
    return out;
}

// Four input channels and two outputs of one length.
struct StereoBuffers {
    std::vector<float> mainLeft, mainRight, sideLeft, sideRight;
    std::vector<float> outLeft, outRight;

    StereoBuffers(std::vector<float> main, std::vector<float> side)
        : mainLeft(main), mainRight(std::move(main)), sideLeft(side), sideRight(std::move(side)),
          outLeft(mainLeft.size()), outRight(mainLeft.size())
    {
    }

    size_t frames() const { return mainLeft.size(); }

    // The engine's buffer arrays for a block that starts at frame `first`.
    struct Block {
        const float* inputs[4];
        float* outputs[2];
    };
    Block at(size_t first)
    {
        return {{mainLeft.data() + first, mainRight.data() + first, sideLeft.data() + first,
                 sideRight.data() + first},
                {outLeft.data() + first, outRight.data() + first}};
    }
};

} // namespace tavelin::testing
