#include "Summary.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace hollowtap {

using namespace tavelin;
using nlohmann::json;

namespace {

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// To `decimals` places, as the double nearest to that decimal (47.41, not 47.410000000000004).
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string dbfsText(float peak)
{
    return peak > 0.0f ? format("%.1f dBFS", peakDbfs(peak)) : "silent";
}

json dbfsJson(float peak)
{
    return peak > 0.0f ? json(rounded(peakDbfs(peak), 2)) : json(nullptr);
}

// A single-precision value as its shortest decimal, not the double nearest to it (1.6,
// not 1.600000023841858).
double shortest(float value)
{
    return std::strtod(valueText(value).c_str(), nullptr);
}

double seconds(const RenderStats& stats)
{
    return static_cast<double>(stats.frames) / stats.sampleRate;
}

// Seconds to two decimals, or three when two would read 0.00.
std::string shortSeconds(double seconds)
{
    return format(seconds < 0.01 ? "%.3f s" : "%.2f s", seconds);
}

std::string line(const std::string& label, const std::string& value)
{
    std::string text = "  " + label;
    text.resize(24, ' ');
    return text + value + "\n";
}

std::string sidechainText(const RenderReport& report)
{
    std::string text = quoted(*report.sidechainPath) + (report.leadLengthKnown ? ", " : ", at least ") +
                       format("%.2f s", report.leadSeconds);
    if (report.leadSampleRate)
        text += ", resampled from " + std::to_string(*report.leadSampleRate) + " Hz";
    if (report.leadPaddedSeconds > 0.0)
        text += ", padded with " + shortSeconds(report.leadPaddedSeconds) + " of silence";
    if (!report.leadLengthKnown)
        text += " (it does not say how long it is); what follows is unused";
    else if (report.leadCutSeconds && *report.leadCutSeconds > 0.0)
        text += ", its last " + shortSeconds(*report.leadCutSeconds) + " unused";
    return text;
}

json textList(const std::vector<std::string>& texts)
{
    json list = json::array();
    for (const std::string& text : texts)
        list.push_back(text);
    return list;
}

} // namespace

bool detectorHearsTrack(const RenderReport& report) noexcept
{
    return report.controls[kSource] >= 0.5f;
}

std::string detectorText(const RenderReport& report)
{
    if (detectorHearsTrack(report))
        return report.sidechainPath ? "the track itself (source=1): the sidechain is not heard"
                                    : "the track itself";
    return report.sidechainPath ? "the sidechain" : "the sidechain, which is silent: no --sidechain given";
}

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

std::string validUtf8(const std::string& text)
{
    // The JSON library already knows how to mend such text; a round trip through it does the job.
    return json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

std::string summaryText(const RenderReport& report)
{
    const RenderStats& stats = report.stats;
    std::string text = "Rendered " + quoted(report.trackPath) + " (" + format("%.2f s, ", seconds(stats)) +
                       std::to_string(stats.sampleRate) + " Hz, " +
                       (report.channels == 1 ? "mono" : "stereo") + ")\n";
    text += line("settings", settingsText(report.program, report.controls));
    text += line("detector", detectorText(report));
    if (report.sidechainPath)
        text += line("sidechain", sidechainText(report));
    text += line("largest reduction", format("%.1f dB", stats.largestReductionDb));
    text += line("ducked by over 1 dB", format("%.1f %% of the time", duckedPercent(stats)));
    text += line("track peak", dbfsText(stats.trackPeak));
    if (report.sidechainPath)
        text += line("sidechain peak", dbfsText(stats.leadPeak));
    text += line("output peak", dbfsText(stats.outputPeak));
    if (report.integerOutput)
        text += line("clipped samples", std::to_string(stats.clippedSamples));
    text += line("written", quoted(report.outputPath) + " (" + report.outputFormat + ")");
    if (report.plotPath)
        text += line("picture", quoted(*report.plotPath));
    for (const std::string& warning : report.warnings)
        text += line("warning", warning);
    for (const std::string& note : report.notes)
        text += line("note", note);
    for (const std::string& hint : report.hints)
        text += line("hint", hint);
    return text;
}

std::string summaryJson(const RenderReport& report)
{
    const RenderStats& stats = report.stats;
    json settings = json::object();
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        settings[kParameterTable[i].symbol] = shortest(report.controls[i]);
    const bool lead = report.sidechainPath.has_value();

    json summary = {
        {"track", report.trackPath},
        {"sidechain", lead ? json(*report.sidechainPath) : json(nullptr)},
        {"output", report.outputPath},
        {"output_format", report.outputFormat},
        {"plot", report.plotPath ? json(*report.plotPath) : json(nullptr)},
        {"plugin", report.pluginPath},
        {"program", report.program ? json(kFactoryPrograms[*report.program].name) : json(nullptr)},
        {"settings", settings},
        {"detector", detectorHearsTrack(report) ? "track" : "sidechain"},
        {"sample_rate", stats.sampleRate},
        {"channels", report.channels},
        {"frames", stats.frames},
        {"seconds", seconds(stats)},
        {"sidechain_seconds",
         lead && report.leadLengthKnown ? json(rounded(report.leadSeconds, 3)) : json(nullptr)},
        {"sidechain_resampled_from", report.leadSampleRate ? json(*report.leadSampleRate) : json(nullptr)},
        {"sidechain_padded_seconds", lead ? json(rounded(report.leadPaddedSeconds, 3)) : json(nullptr)},
        {"sidechain_cut_seconds",
         lead && report.leadCutSeconds ? json(rounded(*report.leadCutSeconds, 3)) : json(nullptr)},
        {"largest_reduction_db", shortest(stats.largestReductionDb)},
        {"ducked_percent", rounded(duckedPercent(stats), 2)},
        {"detector_peak_db", rounded(stats.detectorPeakDb, 2)},
        {"track_peak_dbfs", dbfsJson(stats.trackPeak)},
        {"sidechain_peak_dbfs", lead ? dbfsJson(stats.leadPeak) : json(nullptr)},
        {"output_peak_dbfs", dbfsJson(stats.outputPeak)},
        {"clipped_samples", report.integerOutput ? json(stats.clippedSamples) : json(nullptr)},
        {"warnings", textList(report.warnings)},
        {"notes", textList(report.notes)},
        {"hints", textList(report.hints)},
    };
    return summary.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace hollowtap
