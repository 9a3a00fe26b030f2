// What a render reports at its end: a few lines for people, or one JSON
// object (--json) with the same numbers for scripts.
#pragma once

#include <optional>
#include <string>

#include "Renderer.hpp"
#include "Settings.hpp"

namespace hollowtap {

struct RenderReport {
    std::string trackPath;
    std::optional<std::string> sidechainPath;
    std::string outputPath;
    std::optional<std::string> plotPath;
    std::string pluginPath;
    std::optional<uint32_t> program;
    ControlValues controls{};
    int channels = 2;                  // of the track and the output
    std::optional<int> leadSampleRate; // set when the lead was resampled from it
    bool integerOutput = true;         // clipping only matters for integer formats
    RenderStats stats;
};

std::string summaryText(const RenderReport& report);
// One JSON object, one line.
std::string summaryJson(const RenderReport& report);

// Share of the track's time with more than 1 dB of reduction, in per cent.
double duckedPercent(const RenderStats& stats) noexcept;
// dB full scale of a linear peak; -infinity for silence.
double peakDbfs(float peak) noexcept;

} // namespace hollowtap
