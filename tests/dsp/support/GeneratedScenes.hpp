// Many varied scenes for whole-engine checks: they vary the rate, every
// switch, the continuous settings (held long enough for the glides to settle,
// or changed between blocks), block sizes, absent and aliased buffers, and
// inputs from silence and denormal tails to NaN, infinities and values far
// beyond the input limit. The same numbers on every build.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "DuckingEngine.hpp"

namespace tavelin::testing {

constexpr uint32_t kGeneratedSceneCount = 240;

namespace generated {

constexpr double kRates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 7999.0, 0.0};
constexpr uint32_t kBlockSizes[] = {1, 2, 7, 15, 16, 17, 64, 128, 333, 512, 1024, 4096};

// Small xorshift generator of our own: the standard distributions may differ
// between libraries, this gives the same numbers on every build.
class Random {
public:
    explicit Random(uint64_t seed) : fState(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t bits()
    {
        fState ^= fState << 13;
        fState ^= fState >> 7;
        fState ^= fState << 17;
        return fState;
    }
    double unit() { return static_cast<double>(bits() >> 11) * 0x1.0p-53; } // [0, 1)
    double between(double low, double high) { return low + (high - low) * unit(); }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(bits() % n); }
    bool chance(double p) { return unit() < p; }

private:
    uint64_t fState;
};

// One input channel's signal over a segment.
struct Source {
    enum Kind { kSilence, kSine, kNoise, kBursts, kTail, kWild, kKindCount } kind;
    double amplitude, frequency, phase = 0.0;
    uint32_t seed;

    static Source random(Random& r, double rate)
    {
        Source s{static_cast<Kind>(r.below(kKindCount)), std::pow(10.0, r.between(-100.0, 40.0) / 20.0),
                 r.between(20.0, 0.45 * rate), 0.0, static_cast<uint32_t>(r.bits())};
        if (r.chance(0.3))
            s.amplitude = std::pow(10.0, r.between(-40.0, 0.0) / 20.0);
        return s;
    }

    float next(Random& r, double rate, uint64_t n)
    {
        phase += 6.283185307179586 * frequency / rate;
        switch (kind) {
        case kSilence:
            return 0.0f;
        case kSine:
            return static_cast<float>(amplitude * std::sin(phase));
        case kNoise:
            return static_cast<float>(amplitude * r.between(-1.0, 1.0));
        case kBursts: { // on for a while, then off
            const bool on = (n / static_cast<uint64_t>(rate * 0.05 + 1.0)) % 3 == 0;
            return on ? static_cast<float>(amplitude * std::sin(phase)) : 0.0f;
        }
        case kTail:
            return static_cast<float>(1e-30 * std::exp(-static_cast<double>(n) / 5000.0) * std::sin(phase));
        default: {
            constexpr float kWildValues[] = {std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(),
                                             1e30f,
                                             -1e30f,
                                             100.0f,
                                             -64.0f,
                                             64.0f,
                                             1e-40f,
                                             -0.0f,
                                             std::numeric_limits<float>::max()};
            if (r.chance(0.05))
                return kWildValues[r.below(sizeof kWildValues / sizeof kWildValues[0])];
            return static_cast<float>(amplitude * r.between(-1.0, 1.0));
        }
        }
    }
};

inline void randomiseSettings(Random& r, EngineSettings& settings, bool all)
{
    for (uint32_t i = 0; i < kInputParameterCount; ++i) {
        if (!all && !r.chance(0.25))
            continue;
        const ParameterInfo& param = kParameterTable[i];
        float v = static_cast<float>(r.between(param.min, param.max));
        if (r.chance(0.1))
            v = r.chance(0.5) ? param.min : param.max;
        else if (r.chance(0.1))
            v = param.def;
        settings[i] = clampParameterValue(i, v);
    }
}

} // namespace generated

// Plays scene `index` (0 ... kGeneratedSceneCount - 1) on `engine`, which it
// sets up and resets first. For each block, processBlock(engine, inputs,
// outputs, frames) must process it; returning false ends the scene there.
template <typename ProcessBlock>
void playGeneratedScene(uint32_t index, DuckingEngine& engine, ProcessBlock processBlock)
{
    using namespace generated;
    Random r(index);
    randomiseSettings(r, engine.settings, true);
    const double rate = kRates[r.below(sizeof kRates / sizeof kRates[0])];
    engine.reset(rate);
    const double fs = engine.sampleRate;

    std::vector<float> in[4], out[2];
    uint64_t n = 0;
    const uint32_t segments = 3 + r.below(6);
    for (uint32_t s = 0; s < segments; ++s) {
        // Long segments let the glides settle on their fixed points.
        const double seconds = r.chance(0.5) ? r.between(0.4, 1.2) : r.between(0.0, 0.08);
        const uint64_t segmentFrames = static_cast<uint64_t>(seconds * fs);
        Source sources[4];
        for (auto& source : sources)
            source = Source::random(r, fs);
        if (r.chance(0.3))
            sources[1] = sources[0];
        const bool tweakEveryBlock = r.chance(0.3);
        const uint32_t blockChoice = r.below(sizeof kBlockSizes / sizeof kBlockSizes[0] + 1);
        if (s > 0)
            randomiseSettings(r, engine.settings, r.chance(0.3));

        for (uint64_t done = 0; done < segmentFrames;) {
            const uint32_t pick = blockChoice < sizeof kBlockSizes / sizeof kBlockSizes[0]
                                      ? blockChoice
                                      : r.below(sizeof kBlockSizes / sizeof kBlockSizes[0]);
            const uint32_t frames = r.chance(0.02) ? 0 : kBlockSizes[pick];
            for (auto& channel : in)
                channel.resize(frames);
            for (auto& channel : out)
                channel.resize(frames);
            for (uint32_t i = 0; i < frames; ++i)
                for (uint32_t c = 0; c < 4; ++c)
                    in[c][i] = sources[c].next(r, fs, n + i);

            const float* inputs[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
            for (auto& input : inputs)
                if (r.chance(0.03))
                    input = nullptr;
            const bool noInputs = r.chance(0.02);
            const bool aliased = r.chance(0.1);
            float* outputs[2] = {aliased ? in[0].data() : out[0].data(),
                                 aliased ? in[1].data() : out[1].data()};
            if (tweakEveryBlock)
                randomiseSettings(r, engine.settings, false);
            if (!processBlock(engine, noInputs ? nullptr : inputs, outputs, frames))
                return;
            n += frames;
            done += frames;
        }
    }
}

} // namespace tavelin::testing
