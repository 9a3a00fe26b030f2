#include "Summary.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace hollowtap {

using namespace tavelin;

namespace {

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string dbfsText(float peak)
{
    return peak > 0.0f ? format("%.1f dBFS", peakDbfs(peak)) : "silent";
}

nlohmann::json dbfsJson(float peak)
{
    return peak > 0.0f ? nlohmann::json(std::round(peakDbfs(peak) * 100.0) / 100.0) : nlohmann::json(nullptr);
}

// A single-precision value as its shortest decimal, not the double nearest to it (1.6,
// not 1.600000023841858).
double shortest(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return std::strtod(text, nullptr);
}

double seconds(const RenderStats& stats)
{
    return static_cast<double>(stats.frames) / stats.sampleRate;
}

std::string line(const std::string& label, const std::string& value)
{
    std::string text = "  " + label;
    text.resize(24, ' ');
    return text + value + "\n";
}

} // namespace

double duckedPercent(const RenderStats& stats) noexcept
{
    return stats.frames > 0
               ? 100.0 * static_cast<double>(stats.duckedFrames) / static_cast<double>(stats.frames)
               : 0.0;
}

double peakDbfs(float peak) noexcept
{
    return peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak))
                       : -std::numeric_limits<double>::infinity();
}

std::string summaryText(const RenderReport& report)
{
    const RenderStats& stats = report.stats;
    std::string text = "Rendered \"" + report.trackPath + "\" (" + format("%.2f s, ", seconds(stats)) +
                       std::to_string(stats.sampleRate) + " Hz, " +
                       (report.channels == 1 ? "mono" : "stereo") + ")";
    text += report.program ? std::string(" with program \"") + kFactoryPrograms[*report.program].name + "\"\n"
                           : std::string(" with the default settings\n");
    if (report.sidechainPath)
        text +=
            line("detector", "sidechain \"" + *report.sidechainPath + "\"" +
                                 (report.leadSampleRate
                                      ? " (resampled from " + std::to_string(*report.leadSampleRate) + " Hz)"
                                      : std::string()));
    else
        text += line("detector", "the track itself");
    text += line("largest reduction", format("%.1f dB", stats.largestReductionDb));
    text += line("ducked by over 1 dB", format("%.1f %% of the time", duckedPercent(stats)));
    text += line("track peak", dbfsText(stats.trackPeak));
    if (report.sidechainPath)
        text += line("sidechain peak", dbfsText(stats.leadPeak));
    text += line("output peak", dbfsText(stats.outputPeak));
    if (report.integerOutput)
        text += line("clipped samples", std::to_string(stats.clippedSamples));
    text += line("written", "\"" + report.outputPath + "\"");
    if (report.plotPath)
        text += line("picture", "\"" + *report.plotPath + "\"");
    return text;
}

std::string summaryJson(const RenderReport& report)
{
    using nlohmann::json;
    const RenderStats& stats = report.stats;
    json settings = json::object();
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        settings[kParameterTable[i].symbol] = shortest(report.controls[i]);

    json summary = {
        {"track", report.trackPath},
        {"sidechain", report.sidechainPath ? json(*report.sidechainPath) : json(nullptr)},
        {"output", report.outputPath},
        {"plot", report.plotPath ? json(*report.plotPath) : json(nullptr)},
        {"plugin", report.pluginPath},
        {"program", report.program ? json(kFactoryPrograms[*report.program].name) : json(nullptr)},
        {"settings", settings},
        {"sample_rate", stats.sampleRate},
        {"channels", report.channels},
        {"sidechain_resampled_from", report.leadSampleRate ? json(*report.leadSampleRate) : json(nullptr)},
        {"frames", stats.frames},
        {"seconds", seconds(stats)},
        {"largest_reduction_db", shortest(stats.largestReductionDb)},
        {"ducked_percent", std::round(duckedPercent(stats) * 100.0) / 100.0},
        {"track_peak_dbfs", dbfsJson(stats.trackPeak)},
        {"sidechain_peak_dbfs", report.sidechainPath ? dbfsJson(stats.leadPeak) : json(nullptr)},
        {"output_peak_dbfs", dbfsJson(stats.outputPeak)},
        {"clipped_samples", report.integerOutput ? json(stats.clippedSamples) : json(nullptr)},
    };
    return summary.dump();
}

} // namespace hollowtap
