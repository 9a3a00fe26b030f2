// The whole audio path: detector, gain computer, dynamic cut, listening paths,
// mix, output gain, bypass and meters. Owned by the plug-in; no framework code.
#pragma once

#include <cstdint>

#include "EngineTypes.hpp"

namespace tavelin {

class DuckingEngine {
public:
    DuckingEngine() noexcept;

    // Validates the rate (finite and at least 8000 Hz, else 48000) and returns
    // every running state to its start. Reads settings as they stand.
    void reset(double sampleRate) noexcept;

    // inputs: main left, main right, sidechain left, sidechain right; the array
    // and each buffer may be null (read as silence). outputs: left, right, both
    // present, and may alias the main inputs. Writes meters, also for 0 frames.
    void process(const float* const* inputs, float* const* outputs, uint32_t frames) noexcept;

    EngineSettings settings = defaultEngineSettings();
    MeterReadings meters;
    double sampleRate = 48000.0;
};

} // namespace tavelin
