// What a render reports at its end: a few lines for people, or one JSON
// object (--json) with the same numbers for scripts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Renderer.hpp"
#include "Settings.hpp"

namespace hollowtap {

struct RenderReport {
    std::string trackPath;
    std::optional<std::string> sidechainPath;
    std::string outputPath;
    std::string outputFormat; // e.g. "WAV, Signed 24 bit PCM"
    std::optional<std::string> plotPath;
    std::string pluginPath;
    std::optional<uint32_t> program;
    ControlValues controls{};
    int channels = 2;                  // of the track and the output
    std::optional<int> leadSampleRate; // set when the lead was resampled from it
    double leadSeconds = 0.0;          // the lead file's length; at least this when not known
    bool leadLengthKnown = true;       // false for a lead that does not say how long it is (Ogg in a FIFO)
    double leadPaddedSeconds = 0.0;    // silence added after the lead's end
    std::optional<double> leadCutSeconds = 0.0; // lead left unread after the track's end; none when unknown
    bool integerOutput = true;                  // clipping only matters for integer formats
    RenderStats stats;
    std::vector<std::string> warnings; // the render is not what the files promised
    std::vector<std::string> notes;    // what the tool did on its own
    std::vector<std::string> hints;    // why nothing, or everything, was ducked
};

// Whether the detector listened to the track rather than the sidechain.
bool detectorHearsTrack(const RenderReport& report) noexcept;
// One line for the detector, e.g. "the track itself (source=1): the sidechain is not heard".
std::string detectorText(const RenderReport& report);

std::string summaryText(const RenderReport& report);
// One JSON object, one line. Names that are not valid UTF-8 have their bad
// bytes replaced by U+FFFD, as JSON cannot carry them.
std::string summaryJson(const RenderReport& report);

// Share of the track's time with more than 1 dB of reduction, in per cent.
double duckedPercent(const RenderStats& stats) noexcept;
// dB full scale of a linear peak; -infinity for silence.
double peakDbfs(float peak) noexcept;
// The same text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string validUtf8(const std::string& text);

} // namespace hollowtap
