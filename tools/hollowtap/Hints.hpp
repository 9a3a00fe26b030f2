// One line on why a render ducked nothing, or ducked all the time, with the
// setting to change: the first thing a producer asks when the output sounds
// like the input, or like a fixed cut.
#pragma once

#include <string>
#include <vector>

#include "Summary.hpp"

namespace hollowtap {

// A block counts as ducked above kDuckedDb; from this share of the time on
// (per cent) the cut is static rather than ducking.
constexpr double kStaticCutPercent = 99.0;

// Empty when the render ducked some of the time and not all of it.
std::vector<std::string> duckingHints(const RenderReport& report);

// What the listening switches do to the output, when they are not on normal.
std::vector<std::string> listeningNotes(const ControlValues& controls);

} // namespace hollowtap
