// Holds the engine to the plain engine: one block through each from the same
// state, compared bit for bit.
#pragma once

#include <cstdint>
#include <string>

#include "DuckingEngine.hpp"

namespace tavelin::testing {

// Processes a block with engine.process and, from the state the engine had,
// with plain::process and with every other build of the signal path this
// processor runs, on a copy of the inputs. Returns a description of the first
// difference from the plain engine (the build, then an output sample, a field
// of the state or a meter reading), or an empty string when all agree in every
// bit.
std::string processBoth(DuckingEngine& engine, const float* const* inputs, float* const* outputs,
                        uint32_t frames);

} // namespace tavelin::testing
