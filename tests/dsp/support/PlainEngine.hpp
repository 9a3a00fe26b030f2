// The signal engine written for reading, not for speed: frame by frame, every
// formula as it stands, every coefficient set computed afresh on each grid
// frame, the C library's functions but for the engine's own log10 and
// full-band gain. The tests hold DuckingEngine to it bit for bit.
#pragma once

#include <cstdint>

#include "DuckingEngine.hpp"

namespace tavelin::plain {

// One block on `state`, the way DuckingEngine::process runs it: reads and
// writes the same public fields (settings, running state, filters, meters)
// and nothing else.
void process(DuckingEngine& state, const float* const* inputs, float* const* outputs, uint32_t frames);

} // namespace tavelin::plain
