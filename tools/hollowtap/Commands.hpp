// The commands. Each returns the process's exit status or throws CliError.
#pragma once

#include "Options.hpp"

namespace hollowtap {

int runRender(const Options& options);
int runDemo(const Options& options);
int printParameters();
int printPrograms();

} // namespace hollowtap
