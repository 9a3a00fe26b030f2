// What each parameter does, in English, beside the plug-in's own Spanish
// caption in `hollowtap params`. One row per parameter, in index order.
#pragma once

#include <iterator>

#include "ParameterTable.hpp"

namespace hollowtap {

// clang-format off
constexpr const char* kParameterMeanings[] = {
    "centre of the cut zone",                               // frequency
    "width of the cut zone",                                // width
    "detector level where ducking begins",                  // threshold
    "how steeply the cut grows above the threshold",        // ratio
    "largest cut",                                          // depth
    "how fast the cut comes in",                            // attack
    "how long the cut stays after the lead falls",          // hold
    "how fast the cut goes away",                           // release
    "detector band centre, when link=0",                    // key_frequency
    "detector band width, when link=0",                     // key_width
    "detector: 0 the sidechain, 1 the track itself",        // source
    "detector hears: 0 every frequency, 1 its band only",   // key_filter
    "cut: 0 a bell on the zone, 1 the whole band",          // mode
    "listen: 0 normal, 1 detector, 2 what is removed",      // monitor
    "processed share of the output (dry/wet)",              // mix
    "output gain",                                          // output
    "0 processing, 1 bypassed",                             // bypass
    "gain of the detector's input",                         // key_gain
    "detector band: 1 follows the zone, 0 key_frequency and key_width", // link
    "input peak of the last block",                         // in_peak
    "output peak of the last block",                        // out_peak
    "detector peak of the last block",                      // key_peak
    "largest cut of the last block",                        // reduction
};
// clang-format on
static_assert(std::size(kParameterMeanings) == tavelin::kParameterCount, "one meaning per parameter");

} // namespace hollowtap
