// `hollowtap render` from start to end: check the command line's files, open
// the inputs, render through the plug-in, write the output and the picture,
// and say what happened, including what the files did not say themselves.
#pragma once

#include "LevelPlot.hpp"
#include "Options.hpp"
#include "Summary.hpp"

namespace hollowtap {

// Renders options.trackPath to options.outputPath (and the picture, if asked)
// through the plug-in; prints limit notices to standard error. Nothing is
// written unless the whole render succeeds. Throws CliError.
RenderReport renderFile(const Options& options);

// The picture's title and subtitle: what ducked under what, with which settings.
PlotLabels plotLabels(const RenderReport& report);

} // namespace hollowtap
