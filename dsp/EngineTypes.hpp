// What the plug-in hands the engine each block, and what it reads back.
#pragma once

#include <array>

#include "ParameterTable.hpp"

namespace tavelin {

// The 19 control values of one block, by ParameterIndex, each within its range
// and the switches whole (the plug-in guarantees it).
using EngineSettings = std::array<float, kInputParameterCount>;

// Readings of the last block. Peaks in dB with a -90 dB floor; reduction in dB
// of cut, 0 or more.
struct MeterReadings {
    float in_peak = -90.0f;
    float out_peak = -90.0f;
    float key_peak = -90.0f;
    float reduction = 0.0f;
};

constexpr EngineSettings defaultEngineSettings() noexcept
{
    EngineSettings settings{};
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        settings[i] = kParameterTable[i].def;
    return settings;
}

} // namespace tavelin
