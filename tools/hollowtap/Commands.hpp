// The four commands. Each returns the process's exit status or throws CliError.
#pragma once

#include "Options.hpp"
#include "Summary.hpp"

namespace hollowtap {

// Renders options.trackPath to options.outputPath (and the picture, if asked)
// through the plug-in; prints limit notices to standard error. Nothing is
// written unless the whole render succeeds.
RenderReport renderFile(const Options& options);

int runRender(const Options& options);
int runDemo(const Options& options);
int printParameters();
int printPrograms();

} // namespace hollowtap
