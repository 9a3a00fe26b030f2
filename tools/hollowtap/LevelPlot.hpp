// The picture of a render: track, lead and output levels over time above the
// gain reduction, with labelled axes, as a PNG drawn with cairo.
#pragma once

#include <string>

#include "LevelTrace.hpp"

namespace hollowtap {

// Horizontal pixels of the plotting area: the trace keeps at least this many slices.
constexpr size_t kPlotColumns = 1080;

struct PlotLabels {
    std::string title;      // e.g. "bass.wav ducked by kick.wav"
    std::string subtitle;   // e.g. the program and the largest reduction
    std::string leadLegend; // the lead's entry, e.g. "lead (sidechain)"; empty: no lead is drawn
};

// Writes the PNG into `descriptor`; the time axis spans the frames the trace
// holds. shownPath names the picture in messages. Throws CliError if it cannot.
void writeLevelPlot(int descriptor, const std::string& shownPath, const LevelTrace& trace, int sampleRate,
                    const PlotLabels& labels);

} // namespace hollowtap
