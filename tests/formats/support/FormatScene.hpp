// What every format test renders: one scene, the settings it is rendered with,
// and the VST3 bundle's output for them, which every other format must match
// bit for bit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hollowtap::formats {

constexpr double kSampleRate = 48000.0;

// Main left, main right, sidechain left, sidechain right.
struct Scene {
    std::vector<float> channels[4];

    size_t frames() const noexcept { return channels[0].size(); }
};

// A bass and a pad on the track, a kick on the sidechain that enters after
// 0.25 s, so the cut rises, holds and releases several times.
Scene makeScene(double seconds);

// A 100 Hz sine peaking at +36 dBFS, far beyond full scale: with +24 dB of
// detector gain the detector peaks near +60 dB, above every meter's range.
std::vector<float> overloadSine(uint32_t frames);

struct Rendering {
    std::vector<float> left, right;
};

// The scene through a plug-in instance in blocks of blockSize frames:
// process(inputs, outputs, frames) runs one block, four inputs and two outputs.
template <typename Process> Rendering renderInBlocks(const Scene& scene, uint32_t blockSize, Process process)
{
    Rendering out;
    out.left.resize(scene.frames());
    out.right.resize(scene.frames());
    for (size_t start = 0; start < scene.frames(); start += blockSize) {
        const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(blockSize, scene.frames() - start));
        const float* in[4];
        for (int c = 0; c < 4; ++c)
            in[c] = scene.channels[c].data() + start;
        float* const outs[2] = {out.left.data() + start, out.right.data() + start};
        process(in, outs, frames);
    }
    return out;
}

// A factory program, then some controls set on top of it (plain values, chosen
// so that every format's own value conversion keeps them exact).
struct Setting {
    std::string label;
    uint32_t program;
    std::vector<std::pair<uint32_t, float>> values;
};

// The settings every format is compared under.
const std::vector<Setting>& comparedSettings();

// A value for every control, none of them its default or a program's: what a
// saved state must bring back.
const std::vector<std::pair<uint32_t, float>>& storedValues();

// The scene through the VST3 bundle in our VST3 host, the sidechain bus active,
// in blocks of blockSize frames, the setting applied with the scene's first
// block. silentBlocks blocks of silence at the defaults come first: a fresh
// engine and one that has run are not in the same state when a program
// changes, so a reference for a plug-in that has been running needs them.
Rendering renderVst3(const Setting& setting, const Scene& scene, uint32_t blockSize,
                     uint32_t silentBlocks = 0);

// How many samples differ in their bits, with the first one that does.
struct BitComparison {
    size_t differing = 0;
    size_t first = 0;
};
BitComparison compareBits(const std::vector<float>& expected, const std::vector<float>& actual);

// A test expectation: both channels hold the same bits; names the first frame
// that does not.
void expectSameBits(const Rendering& expected, const Rendering& actual);

} // namespace hollowtap::formats
