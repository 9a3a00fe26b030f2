// Output stage: the processed sample p crossfades from the bell to the
// full-band gain; the normal path blends it with the dry signal, the detector
// and removed-difference paths are heard in full, the output gain scales all
// three, and bypass is their glide back to the dry signal. A result that is
// not finite passes the dry sample. Then the rounding to single precision and
// the output meter.
#pragma once

#include <cstdint>

#include "BlockConstants.hpp"
#include "Meters.hpp"
#include "SignalPathBuild.hpp"
#include "SubBlock.hpp"

namespace tavelin {

class DuckingEngine;

inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

// One glide's value at each frame of a sub-block, in both lanes.
struct GlideTrack {
    StereoSample values[kGrid];
    double current; // after the last frame advanced
    double target;
    bool moving; // false on its fixed point: then every value is `current`

    void start(double value, double blockTarget, const BlockConstants& c) noexcept;
    void advance(uint32_t frames, const BlockConstants& c) noexcept;
};

struct OutputGlides {
    OutputGlides(const DuckingEngine& e, const BlockConstants& c) noexcept;
    void advance(uint32_t frames) noexcept;
    void storeInto(DuckingEngine& e) const noexcept;

    const BlockConstants& c;
    GlideTrack mix, outputGain, normal, keyListen, difference, fullBand;
};

// The outputs of frames [from, to) into s.out. Returns the lanes (channels)
// where a result was not finite; s.out holds the dry sample there.
StereoMask formOutputs(const OutputGlides& g, SubBlock& s, uint32_t from, uint32_t to) noexcept;

// s.out rounded to single precision into the output buffers; the output meter.
void writeOutputs(const SubBlock& s, float* const* outputs, BlockMeters& m) noexcept;

// True when the block hears the normal path alone: the listening weights are
// exactly 1, 0 and 0 throughout, the mix is above 0 throughout, and no filter
// state is anywhere near overflowing (so d and p stay finite). Then
// out = g (x + m (p - x)) bit for bit: the silent paths add signed zeros, and
// x + m (p - x) is never -0 while m > 0; no result can be non-finite. While
// the full band is out, p - x is y - x bit for bit (p and y differ only where
// y is -0, which needs x to be -0, and then both differences are +0).
bool hearsNormalPathOnly(const DuckingEngine& e, const BlockConstants& c) noexcept;

// formOutputs and writeOutputs in one, for such a block.
void writeNormalOutputs(const OutputGlides& g, const SubBlock& s, float* const* outputs,
                        BlockMeters& m) noexcept;

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
