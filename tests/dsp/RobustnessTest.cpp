// Random settings every block over loud noise, bursts and broken samples, at
// every supported kind of rate: the output stays finite and bounded, and the
// same as the plain engine's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "EngineHarness.hpp"

namespace tavelin::testing {
namespace {

constexpr double kSecondsPerRate = 10.0;
// Loudest plausible output: a +36 dB detector signal with +24 dB detector gain
// and +6 dB output gain is about 2000; a runaway goes far beyond.
constexpr double kRunawayLevel = 1e4;

EngineSettings randomSettings(std::mt19937& random)
{
    EngineSettings settings{};
    for (uint32_t i = 0; i < kInputParameterCount; ++i) {
        const ParameterInfo& param = kParameterTable[i];
        std::uniform_real_distribution<float> within(param.min, param.max);
        float value = within(random);
        if (random() % 8 == 0)
            value = random() % 2 ? param.min : param.max; // the edges of every range
        settings[i] = isSwitchParameter(i) ? std::round(value) : value;
    }
    return settings;
}

// Noise with bursts up to the +-64 input limit and beyond, and the odd broken sample.
void fillInput(std::vector<float>& buffer, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float level = std::pow(10.0f, std::uniform_real_distribution<float>(-5.0f, 2.0f)(random));
    for (float& s : buffer)
        s = level * unit(random);
    if (random() % 16 == 0)
        buffer[random() % buffer.size()] = std::numeric_limits<float>::quiet_NaN();
    if (random() % 16 == 0)
        buffer[random() % buffer.size()] = std::numeric_limits<float>::infinity();
}

TEST(Robustness, RandomSettingsEveryBlockNeverGoNonFiniteOrRunAway)
{
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0}) {
        SCOPED_TRACE(::testing::Message() << rate << " Hz");
        std::mt19937 random(static_cast<uint32_t>(rate));
        DuckingEngine engine;
        engine.settings = randomSettings(random);
        engine.reset(rate);

        std::vector<float> in[4], out[2];
        for (auto& b : in)
            b.resize(4096);
        for (auto& b : out)
            b.resize(4096);
        const float* inputs[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};

        const size_t total = static_cast<size_t>(kSecondsPerRate * rate);
        for (size_t done = 0; done < total;) {
            const uint32_t frames = 1 + random() % 4096;
            engine.settings = randomSettings(random);
            for (auto& b : in)
                fillInput(b, random);
            ASSERT_EQ(processBoth(engine, random() % 32 == 0 ? nullptr : inputs, outputs, frames), "")
                << "the engine and the plain engine differ after " << done << " frames";
            done += frames;

            for (uint32_t i = 0; i < frames; ++i)
                for (const auto& b : out)
                    ASSERT_TRUE(std::fabs(b[i]) < kRunawayLevel) << b[i] << " after " << done << " frames";
            ASSERT_GE(engine.reductionDb, 0.0);
            ASSERT_LE(engine.reductionDb, 18.0);
            ASSERT_TRUE(std::isfinite(engine.envelope));
            for (float m : {engine.meters.in_peak, engine.meters.out_peak, engine.meters.key_peak,
                            engine.meters.reduction})
                ASSERT_TRUE(std::isfinite(m));
        }
    }
}

} // namespace
} // namespace tavelin::testing
