// Renders the format scene through the VST3 bundle (our VST3 host) and the
// CLAP plug-in (our CLAP host) and prints one hash of every output bit per
// rendering: the compared settings, each factory program as it comes, and an
// automation pass in which the controls move while the scene plays. The
// Windows build's print must equal the Linux build's, line for line: the same
// sound, bit for bit, on both systems.
// Usage: format_scene_prints <.vst3 bundle> <.clap file> [folder]
// With a folder, each rendering is also written there as raw floats (left,
// then right), numbered as the lines are, to find where two builds differ.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ClapHost.hpp"
#include "FactoryPrograms.hpp"
#include "FormatScene.hpp"
#include "ParameterTable.hpp"
#include "Vst3Host.hpp"

namespace {

using namespace hollowtap::formats;
using namespace tavelin;

constexpr uint32_t kBlock = 256;

// A change of one control at a frame of the scene.
struct Change {
    size_t frame;
    uint32_t index;
    float value;
};

// A DAW's automation: every control except bypass moves a few times, at frames
// inside blocks, to values that are exact in every format's conversion.
std::vector<Change> automation(size_t frames)
{
    struct Lane {
        uint32_t index;
        std::vector<float> values;
    };
    const Lane lanes[] = {
        {kFrequency, {80.0f, 250.0f, 1000.0f, 120.0f}},
        {kWidth, {2.5f, 0.5f, 3.75f}},
        {kThreshold, {-30.0f, -45.0f, -20.0f, -38.5f}},
        {kRatio, {4.0f, 10.0f, 2.5f}},
        {kDepth, {6.0f, 12.0f, 3.0f, 18.0f}},
        {kAttack, {5.0f, 0.5f, 40.0f}},
        {kHold, {25.0f, 0.0f, 120.0f}},
        {kRelease, {150.0f, 40.0f, 600.0f}},
        {kMode, {0.0f, 1.0f, 0.0f}},
        {kMix, {100.0f, 62.5f, 100.0f}},
        {kOutput, {0.0f, -6.0f, 3.5f}},
        {kKeyGain, {0.0f, 12.0f, -6.0f}},
        {kMonitor, {0.0f, 2.0f, 0.0f, 1.0f, 0.0f}},
    };
    std::vector<Change> changes;
    for (const Lane& lane : lanes)
        for (size_t i = 0; i < lane.values.size(); ++i) {
            // Spread over the scene, off the block grid, a different phase per lane.
            const size_t frame = (frames * (2 * i + 1) / (2 * lane.values.size()) + 37 * lane.index) % frames;
            changes.push_back({frame, lane.index, lane.values[i]});
        }
    return changes;
}

uint64_t hashOf(const Rendering& r)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const std::vector<float>* channel : {&r.left, &r.right})
        for (const float v : *channel) {
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            hash = (hash ^ bits) * 0x100000001B3ull;
        }
    return hash;
}

void print(const char* format, const std::string& label, const Rendering& r, const char* folder)
{
    static int line = 0;
    ++line;
    std::printf("%-4s %016" PRIx64 " %zu frames: %s\n", format, hashOf(r), r.left.size(), label.c_str());
    if (folder == nullptr)
        return;
    const std::string path = std::string(folder) + "/" + std::to_string(line) + ".f32";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(r.left.data(), sizeof(float), r.left.size(), file);
        std::fwrite(r.right.data(), sizeof(float), r.right.size(), file);
        std::fclose(file);
    }
}

// The VST3 in our host: program, values, then the changes due in each block at
// their offsets in it.
bool renderVst3(const std::string& bundle, const Setting& setting, const std::vector<Change>& changes,
                const Scene& scene, Rendering& out)
{
    using namespace hollowtap::host;
    std::string error;
    auto module = PluginModule::load(bundle, error);
    auto plugin = module ? PluginInstance::create(module, error) : nullptr;
    if (!plugin) {
        std::fprintf(stderr, "VST3: %s\n", error.c_str());
        return false;
    }
    plugin->setSidechainActive(true);
    plugin->setupProcessing(kSampleRate, kBlock);
    plugin->start();
    plugin->selectProgram(static_cast<Steinberg::int32>(setting.program));
    for (const auto& [index, value] : setting.values)
        plugin->setPlain(index + kParameterIdOffset, value);
    out = renderInBlocks(scene, kBlock, [&](const float* const* in, float* const* outs, uint32_t frames) {
        const size_t start = static_cast<size_t>(in[0] - scene.channels[0].data());
        for (const Change& c : changes)
            if (c.frame >= start && c.frame < start + frames)
                plugin->setPlain(c.index + kParameterIdOffset, c.value,
                                 static_cast<Steinberg::int32>(c.frame - start));
        plugin->process(in, outs, static_cast<Steinberg::int32>(frames));
    });
    plugin->stop();
    return true;
}

// The CLAP in our host: the program's values and the setting's with the first
// block, each change with the block it falls in.
bool renderClap(const std::shared_ptr<ClapModule>& module, const Setting& setting,
                const std::vector<Change>& changes, const Scene& scene, Rendering& out)
{
    std::string error;
    auto plugin = ClapPlugin::create(module, error);
    if (!plugin || !plugin->activate(kSampleRate, kBlock)) {
        std::fprintf(stderr, "CLAP: %s\n", error.c_str());
        return false;
    }
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        plugin->queueValue(i, kFactoryPrograms[setting.program].values[i]);
    for (const auto& [index, value] : setting.values)
        plugin->queueValue(index, value);
    bool processed = true;
    out = renderInBlocks(scene, kBlock, [&](const float* const* in, float* const* outs, uint32_t frames) {
        const size_t start = static_cast<size_t>(in[0] - scene.channels[0].data());
        for (const Change& c : changes)
            if (c.frame >= start && c.frame < start + frames)
                plugin->queueValue(c.index, c.value);
        processed = plugin->process(in, outs, frames) && processed;
    });
    return processed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <.vst3 bundle> <.clap file> [folder]\n", argv[0]);
        return 2;
    }
    const char* folder = argc == 4 ? argv[3] : nullptr;
    std::string error;
    auto clap = ClapModule::load(argv[2], error);
    if (!clap) {
        std::fprintf(stderr, "CLAP: %s\n", error.c_str());
        return 1;
    }

    struct Run {
        Setting setting;
        bool automated;
    };
    std::vector<Run> runs;
    for (const Setting& s : comparedSettings())
        runs.push_back({s, false});
    for (uint32_t p = 0; p < kProgramCount; ++p)
        runs.push_back({{std::string("program ") + kFactoryPrograms[p].name, p, {}}, false});
    runs.push_back({{"program 01, every control automated", 0, {}}, true});
    runs.push_back({{"program 04, every control automated", 3, {}}, true});

    const Scene scene = makeScene(2.0);
    // The input first: both systems must render the same scene.
    Rendering main{scene.channels[0], scene.channels[1]}, sidechain{scene.channels[2], scene.channels[3]};
    print("in", "the scene's main input", main, nullptr);
    print("in", "the scene's sidechain input", sidechain, nullptr);
    const std::vector<Change> moves = automation(scene.frames());
    const std::vector<Change> none;
    for (const Run& run : runs) {
        const std::vector<Change>& changes = run.automated ? moves : none;
        Rendering vst3, clapOut;
        if (!renderVst3(argv[1], run.setting, changes, scene, vst3) ||
            !renderClap(clap, run.setting, changes, scene, clapOut))
            return 1;
        print("vst3", run.setting.label, vst3, folder);
        print("clap", run.setting.label, clapOut, folder);
    }
    return 0;
}
