// The picture of a render: track, lead and output levels over time above the
// gain reduction, with labelled axes, as a PNG drawn with cairo.
#pragma once

#include <string>

#include "Renderer.hpp"

namespace hollowtap {

// One trace slice per horizontal pixel of the plotting area.
constexpr size_t kPlotSlices = 1080;

struct PlotLabels {
    std::string title;    // e.g. "bass.wav ducked by kick.wav"
    std::string subtitle; // e.g. the program and the largest reduction
};

// Writes the PNG at `path`. Throws CliError if cairo cannot.
void writeLevelPlot(const std::string& path, const LevelTrace& trace, double seconds,
                    const PlotLabels& labels);

} // namespace hollowtap
