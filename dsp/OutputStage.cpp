#include "OutputStage.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "DuckingEngine.hpp"

namespace tavelin {
inline namespace HOLLOWTAP_SIGNAL_PATH_BUILD {

void GlideTrack::start(double value, double blockTarget, const BlockConstants& c) noexcept
{
    current = value;
    target = blockTarget;
    moving = !c.settled(value, blockTarget);
    if (!moving)
        std::fill(std::begin(values), std::end(values), splat(value));
}

void GlideTrack::advance(uint32_t frames, const BlockConstants& c) noexcept
{
    for (uint32_t i = 0; moving && i < frames; ++i) {
        current = c.glide(current, target);
        values[i] = splat(current);
    }
}

OutputGlides::OutputGlides(const DuckingEngine& e, const BlockConstants& constants) noexcept : c(constants)
{
    mix.start(e.mixSmooth, c.mixTarget, c);
    outputGain.start(e.outputGainSmooth, c.outputGainTarget, c);
    normal.start(e.normalWeight, c.normalTarget, c);
    keyListen.start(e.keyListenWeight, c.keyListenTarget, c);
    difference.start(e.differenceWeight, c.differenceTarget, c);
    fullBand.start(e.fullBandWeight, c.fullBandTarget, c);
}

void OutputGlides::advance(uint32_t frames) noexcept
{
    for (GlideTrack* track : {&mix, &outputGain, &normal, &keyListen, &difference, &fullBand})
        track->advance(frames, c);
}

void OutputGlides::storeInto(DuckingEngine& e) const noexcept
{
    e.mixSmooth = mix.current;
    e.outputGainSmooth = outputGain.current;
    e.normalWeight = normal.current;
    e.keyListenWeight = keyListen.current;
    e.differenceWeight = difference.current;
    e.fullBandWeight = fullBand.current;
}

StereoMask formOutputs(const OutputGlides& g, SubBlock& s, uint32_t from, uint32_t to) noexcept
{
    StereoMask allFinite = finite(StereoSample{});
    for (uint32_t i = from; i < to; ++i) {
        const StereoSample x = s.main[i], y = s.bell[i];
        const StereoSample p = y + g.fullBand.values[i] * (x * static_cast<double>(s.fullBandGain[i]) - y);
        const StereoSample out = g.outputGain.values[i] *
                                 (g.normal.values[i] * (x + g.mix.values[i] * (p - x)) +
                                  g.keyListen.values[i] * s.detector[i] + g.difference.values[i] * (x - p));
        const StereoMask ok = finite(out);
        s.out[i] = ok ? out : x;
        allFinite &= ok;
    }
    return ~allFinite;
}

namespace {

using FloatQuad = float __attribute__((vector_size(16)));
using DoubleQuad = double __attribute__((vector_size(32)));

// The outputs of `count` frames rounded to single precision into the output
// buffers from `first` on, four frames to a vector store per channel.
void store(const StereoSample* out, uint32_t count, float* const* outputs, uint32_t first) noexcept
{
    float* left = outputs[0] + first;
    float* right = outputs[1] + first;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        DoubleQuad firstTwo, lastTwo;
        std::memcpy(&firstTwo, out + i, sizeof firstTwo);
        std::memcpy(&lastTwo, out + i + 2, sizeof lastTwo);
        const FloatQuad a = __builtin_convertvector(firstTwo, FloatQuad); // L R L R
        const FloatQuad b = __builtin_convertvector(lastTwo, FloatQuad);
        const FloatQuad lefts = __builtin_shufflevector(a, b, 0, 2, 4, 6);
        const FloatQuad rights = __builtin_shufflevector(a, b, 1, 3, 5, 7);
        std::memcpy(left + i, &lefts, sizeof lefts);
        std::memcpy(right + i, &rights, sizeof rights);
    }
    for (; i < count; ++i) {
        left[i] = static_cast<float>(out[i][0]);
        right[i] = static_cast<float>(out[i][1]);
    }
}

} // namespace

void writeOutputs(const SubBlock& s, float* const* outputs, BlockMeters& m) noexcept
{
    for (uint32_t i = 0; i < s.count; ++i)
        m.outPeak = larger(m.outPeak, magnitude(s.out[i]));
    store(s.out, s.count, outputs, s.first);
}

bool hearsNormalPathOnly(const DuckingEngine& e, const BlockConstants& c) noexcept
{
    constexpr double kFarFromOverflow = 1e10; // a stable section keeps such states finite for any block
    bool statesSane = true;
    for (const BandFilter* f : {&e.keyLeft, &e.keyRight, &e.cutLeft, &e.cutRight})
        statesSane &= std::fabs(f->ic1eq) <= kFarFromOverflow && std::fabs(f->ic2eq) <= kFarFromOverflow;
    return statesSane && e.normalWeight == 1.0 && c.normalTarget == 1.0 && e.keyListenWeight == 0.0 &&
           c.keyListenTarget == 0.0 && e.differenceWeight == 0.0 && c.differenceTarget == 0.0 &&
           e.mixSmooth > 0.0 && c.mixTarget > 0.0;
}

void writeNormalOutputs(const OutputGlides& g, const SubBlock& s, float* const* outputs,
                        BlockMeters& m) noexcept
{
    StereoSample out[kGrid];
    StereoSample peak = m.outPeak;
    for (uint32_t i = 0; i < s.count; ++i) {
        const StereoSample x = s.main[i], y = s.bell[i];
        const StereoSample p =
            g.c.fullBandOut ? y : y + g.fullBand.values[i] * (x * static_cast<double>(s.fullBandGain[i]) - y);
        out[i] = g.outputGain.values[i] * (x + g.mix.values[i] * (p - x));
        peak = larger(peak, magnitude(out[i]));
    }
    m.outPeak = peak;
    store(out, s.count, outputs, s.first);
}

} // namespace HOLLOWTAP_SIGNAL_PATH_BUILD
} // namespace tavelin
