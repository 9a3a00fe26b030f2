/*
 * Builds the material every format test shares: a four-channel scene computed sample by sample and
 * rounded to a 24-bit grid, an overloading sine, the tables of compared settings and stored
 * values, the reference rendering through the VST3 bundle, and a bitwise comparison of two
 * renderings. The scene and the tables depend only on their arguments, so each format renders
 * exactly the same input. renderVst3 produces the reference that other renderings are checked
 * against with compareBits.
 */
#include "FormatScene.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "ParameterTable.hpp"
#include "Vst3Host.hpp"

namespace hollowtap::formats {

using namespace tavelin;

namespace {

// A sample as a 24-bit file holds it. The C libraries' sines and exponentials
// differ by an ulp between systems, and near a zero crossing that shows in a
// float; on the 24-bit grid every system makes the same scene.
float asStored(double sample)
{
    // Multiplying by 2^23, rounding to an integer and dividing back leaves a multiple of
    // 1/8388608. For example, 0.5 becomes 4194304 steps and comes back exactly, while a value
    // between two steps moves to the nearer one under the default rounding mode.
    constexpr double kSteps = 8388608.0; // 2^23
    return static_cast<float>(std::nearbyint(sample * kSteps) / kSteps);
}

} // namespace

Scene makeScene(double seconds)
{
    // The length is truncated to whole frames, so 1.5 seconds gives 72000 frames at 48 kHz.
    const size_t frames = static_cast<size_t>(kSampleRate * seconds);
    const double twoPi = 2.0 * 3.14159265358979323846;
    Scene scene;
    for (auto& channel : scene.channels)
        channel.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double bass = 0.45 * std::sin(twoPi * 82.0 * t);
        const double pad = 0.15 * std::sin(twoPi * 660.0 * t) + 0.1 * std::sin(twoPi * 2500.0 * t + 0.7);
        scene.channels[0][i] = asStored(bass + pad);
        // The right channel takes the bass at 0.9 and the pad inverted, so the two main channels
        // never carry identical samples.
        scene.channels[1][i] = asStored(0.9 * bass - pad);
        // A kick every 300 ms from 0.25 s: a 60 Hz thump with a fast decay.
        const double sinceKick = t < 0.25 ? -1.0 : std::fmod(t - 0.25, 0.3);
        // The envelope exp(-18 s) falls to about 0.165 after 0.1 s, so each kick has mostly faded
        // before the next one 0.3 s later.
        const double kick =
            sinceKick < 0.0 ? 0.0 : std::exp(-sinceKick * 18.0) * std::sin(twoPi * 60.0 * sinceKick);
        scene.channels[2][i] = asStored(0.9 * kick);
        scene.channels[3][i] = asStored(0.85 * kick);
    }
    return scene;
}

std::vector<float> overloadSine(uint32_t frames)
{
    // 10^(36/20) is about 63.1, that is, +36 dB above a full scale of 1.0.
    const double amplitude = std::pow(10.0, 36.0 / 20.0);
    std::vector<float> out(frames);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] =
            static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979323846 * 100.0 * i / kSampleRate));
    return out;
}

// The table is a function-local static: it is built on the first call and every caller gets the
// same object by reference.
const std::vector<Setting>& comparedSettings()
{
    // Plain values whose normalised form is a short binary fraction, so the
    // VST3 wrapper's conversion gives them back unchanged.
    static const std::vector<Setting> settings = {
        {"program 01 as it comes", 0, {}},
        {"program 04 full band", 3, {}},
        {"program 02 with a lower threshold, half mix, the removed part heard",
         1,
         {{kThreshold, -45.0f}, {kMix, 50.0f}, {kMonitor, 2.0f}}},
        {"program 03, detector unlinked, output trimmed",
         2,
         {{kLink, 0.0f}, {kKeyFrequency, 1526.25f}, {kOutput, -6.0f}, {kKeyGain, 12.0f}}},
        {"program 01 bypassed", 0, {{kBypass, 1.0f}}},
    };
    return settings;
}

// There is one entry per control listed, each given as a plain value keyed by parameter index.
const std::vector<std::pair<uint32_t, float>>& storedValues()
{
    static const std::vector<std::pair<uint32_t, float>> values = {
        {kFrequency, 1234.5f},   {kWidth, 1.75f},    {kThreshold, -41.25f}, {kRatio, 7.5f},
        {kDepth, 11.5f},         {kAttack, 33.25f},  {kHold, 111.0f},       {kRelease, 777.0f},
        {kKeyFrequency, 345.5f}, {kKeyWidth, 3.25f}, {kSource, 1.0f},       {kKeyFilter, 0.0f},
        {kMode, 1.0f},           {kMonitor, 2.0f},   {kMix, 62.5f},         {kOutput, -7.25f},
        {kBypass, 1.0f},         {kKeyGain, 9.5f},   {kLink, 0.0f},
    };
    return values;
}

// Load or creation failures throw rather than return, so a test without a reference stops at once.
// The sidechain is activated before setupProcessing, so the bus is active for every block. The
// program and the values are applied after the silent blocks and before the first scene block. The
// scene is then cut into full blocks plus a shorter last one: for example, 72000 frames in blocks
// of 512 give 140 blocks of 512 and one of 320.
Rendering renderVst3(const Setting& setting, const Scene& scene, uint32_t blockSize, uint32_t silentBlocks)
{
    using namespace hollowtap::host;
    std::string error;
    auto module = PluginModule::load(HOLLOWTAP_VST3_BUNDLE, error);
    if (!module)
        throw std::runtime_error("VST3 bundle: " + error);
    auto plugin = PluginInstance::create(module, error);
    if (!plugin)
        throw std::runtime_error("VST3 instance: " + error);
    plugin->setSidechainActive(true);
    plugin->setupProcessing(kSampleRate, static_cast<Steinberg::int32>(blockSize));
    plugin->start();
    const std::vector<float> silence(blockSize, 0.0f);
    // In the silent blocks all four inputs read the same zero buffer, and both outputs write into
    // the two halves of this scratch buffer, whose contents are thrown away.
    std::vector<float> scratch(2 * size_t{blockSize});
    for (uint32_t b = 0; b < silentBlocks; ++b) {
        const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
        float* outs[2] = {scratch.data(), scratch.data() + blockSize};
        plugin->process(in, outs, static_cast<Steinberg::int32>(blockSize));
    }
    plugin->selectProgram(static_cast<Steinberg::int32>(setting.program));
    for (const auto& [index, value] : setting.values)
        plugin->setPlain(index + kParameterIdOffset, value);

    Rendering out;
    out.left.resize(scene.frames());
    out.right.resize(scene.frames());
    for (size_t start = 0; start < scene.frames(); start += blockSize) {
        const size_t frames = std::min<size_t>(blockSize, scene.frames() - start);
        const float* in[4];
        for (int c = 0; c < 4; ++c)
            in[c] = scene.channels[c].data() + start;
        float* outs[2] = {out.left.data() + start, out.right.data() + start};
        plugin->process(in, outs, static_cast<Steinberg::int32>(frames));
    }
    plugin->stop();
    return out;
}

BitComparison compareBits(const std::vector<float>& expected, const std::vector<float>& actual)
{
    BitComparison result;
    // When the lengths differ, the larger length is counted as differing and first stays 0, so any
    // size mismatch reports a failure.
    if (expected.size() != actual.size()) {
        result.differing = std::max(expected.size(), actual.size());
        return result;
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        // The comparison is on raw bits, not on float equality: -0.0 and 0.0 count as different,
        // and two NaNs with the same bits count as the same.
        if (std::memcmp(&expected[i], &actual[i], sizeof(float)) != 0) {
            // Only the first differing index is recorded; the rest are merely counted.
            if (result.differing++ == 0)
                result.first = i;
        }
    }
    return result;
}

} // namespace hollowtap::formats
