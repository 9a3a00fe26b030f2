// Engine set-ups for the tests: settings by name, and runs over whole signals
// in which every block is held to the plain engine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "DuckingEngine.hpp"
#include "EngineAgreement.hpp"
#include "Signals.hpp"

namespace tavelin::testing {

// engine.process, with the block also run through the plain engine: a
// difference in any bit fails the test and names the first one.
inline void processChecked(DuckingEngine& engine, const float* const* inputs, float* const* outputs,
                           uint32_t frames)
{
    const std::string difference = processBoth(engine, inputs, outputs, frames);
    if (!difference.empty())
        ADD_FAILURE() << "the engine and the plain engine differ, " << difference;
}

// Buffers run through the engine in blocks, each block checked against the
// plain engine.
struct StereoScene : StereoBuffers {
    using StereoBuffers::StereoBuffers;

    // Frames [first, first + count) as one block.
    void processBlock(DuckingEngine& engine, size_t first, uint32_t count)
    {
        const Block block = at(first);
        const std::string difference = processBoth(engine, block.inputs, block.outputs, count);
        if (!difference.empty() && !fDifferenceReported) {
            fDifferenceReported = true; // the first is the one that tells
            ADD_FAILURE() << "the engine and the plain engine differ in the block at frame " << first << ", "
                          << difference;
        }
    }

    // The whole scene in blocks of `blockSize` (the last one may be shorter).
    void processAll(DuckingEngine& engine, uint32_t blockSize)
    {
        for (size_t first = 0; first < frames(); first += blockSize)
            processBlock(engine, first, static_cast<uint32_t>(std::min<size_t>(blockSize, frames() - first)));
    }

private:
    bool fDifferenceReported = false;
};

using SettingOverrides = std::initializer_list<std::pair<ParameterIndex, float>>;

// An engine at `rate` with the default settings changed by `overrides`, reset.
inline DuckingEngine makeEngine(double rate, SettingOverrides overrides = {})
{
    DuckingEngine engine;
    for (const auto& [index, value] : overrides)
        engine.settings[index] = value;
    engine.reset(rate);
    return engine;
}

inline std::vector<float> constant(float value, size_t frames)
{
    return std::vector<float>(frames, value);
}

// Amplitude of the component of `signal` at `frequency`, fitted over
// [first, first + count) by projection on a sine and a cosine.
inline double amplitudeAt(const std::vector<float>& signal, double frequency, double sampleRate, size_t first,
                          size_t count)
{
    double s = 0.0, c = 0.0;
    for (size_t i = first; i < first + count; ++i) {
        const double phase = kTwoPi * frequency * static_cast<double>(i) / sampleRate;
        s += signal[i] * std::sin(phase);
        c += signal[i] * std::cos(phase);
    }
    return 2.0 / static_cast<double>(count) * std::sqrt(s * s + c * c);
}

// A window holding a whole number of cycles (at least `minCycles`) of `frequency`.
inline size_t wholeCycles(double frequency, double sampleRate, double minCycles)
{
    const double cycles = std::ceil(minCycles);
    return static_cast<size_t>(std::llround(cycles * sampleRate / frequency));
}

inline double toDb(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace tavelin::testing
