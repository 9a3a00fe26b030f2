// The stages of the signal path over one block, in signal order: the body of
// DuckingEngine::process between the block's constants and its meters.
#pragma once

#include <cstdint>

#include "SignalPathBuild.hpp"

namespace tavelin {

class DuckingEngine;
struct BlockConstants;
struct BlockMeters;

inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

// inputs and outputs as DuckingEngine::process takes them.
void runSignalPath(DuckingEngine& e, const float* const* inputs, const BlockConstants& c,
                   float* const* outputs, uint32_t frames, BlockMeters& maxima) noexcept;

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
