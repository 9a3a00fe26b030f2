// A loop of synthetic music that keeps every meter moving: a pad with a
// tremolo on the track, a kick on every beat and an off-beat hi-hat on the
// sidechain, at 120 beats per minute.
#pragma once

#include <cmath>
#include <cstdint>

namespace hollowtap::bench {

class MusicSource {
public:
    explicit MusicSource(double sampleRate) : fRate(sampleRate) {}

    // Writes `frames` samples of the track (left, right) and the sidechain
    // (left, right).
    void render(float* trackL, float* trackR, float* sideL, float* sideR, int frames)
    {
        constexpr double kTwoPi = 6.283185307179586;
        const double beat = 0.5 * fRate; // samples per beat
        for (int i = 0; i < frames; ++i, ++fFrame) {
            const double t = static_cast<double>(fFrame) / fRate;
            const double tremolo = 0.6 + 0.4 * std::sin(kTwoPi * 3.0 * t);
            const double pad =
                0.12 * tremolo *
                (std::sin(kTwoPi * 110.0 * t) + std::sin(kTwoPi * 164.8 * t) + std::sin(kTwoPi * 220.0 * t));
            trackL[i] = static_cast<float>(pad);
            trackR[i] = static_cast<float>(pad * 0.9);

            const double sinceBeat = std::fmod(static_cast<double>(fFrame), beat) / fRate;
            // The kick's pitch falls from 85 to 45 Hz.
            const double pitch = 45.0 + 40.0 * std::exp(-sinceBeat / 0.02);
            const double kick = 0.8 * std::exp(-sinceBeat / 0.09) * std::sin(kTwoPi * pitch * sinceBeat);
            const double sinceOffbeat = std::fmod(static_cast<double>(fFrame) + beat / 2, beat) / fRate;
            const double hat = 0.15 * std::exp(-sinceOffbeat / 0.015) * noise();
            sideL[i] = static_cast<float>(kick + hat);
            sideR[i] = sideL[i];
        }
    }

private:
    // A cheap uniform noise in -1..1.
    double noise()
    {
        fSeed = fSeed * 1664525u + 1013904223u;
        return static_cast<double>(fSeed) / 2147483648.0 - 1.0;
    }

    double fRate;
    int64_t fFrame = 0;
    uint32_t fSeed = 1;
};

} // namespace hollowtap::bench
