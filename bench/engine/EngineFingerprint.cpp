// Renders the generated scenes through the engine and prints one 64-bit hash
// per scene of every output sample, meter reading and running state, bit for
// bit. Given the path of a saved print (engine_fingerprint.txt), it compares
// instead and names the scenes that changed: a change of the engine that
// should not change its sound must keep every line.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DuckingEngine.hpp"
#include "GeneratedScenes.hpp"

using namespace tavelin;

namespace {

class Hash {
public:
    void add(uint64_t word)
    {
        fValue ^= word;
        fValue *= 0x100000001B3ull;
        fValue ^= fValue >> 29;
    }
    void add(double v)
    {
        uint64_t word;
        std::memcpy(&word, &v, sizeof word);
        add(word);
    }
    void add(float v)
    {
        uint32_t word;
        std::memcpy(&word, &v, sizeof word);
        add(static_cast<uint64_t>(word));
    }
    uint64_t value() const { return fValue; }

private:
    uint64_t fValue = 0xCBF29CE484222325ull;
};

void hashState(Hash& h, const DuckingEngine& e)
{
    for (const double v :
         {e.envelope, e.reductionDb, e.heldDb, e.holdSamples, e.mixSmooth, e.outputGainSmooth,
          e.zoneFrequencySmooth, e.zoneWidthSmooth, e.keyFrequencySmooth, e.keyWidthSmooth, e.normalWeight,
          e.keyListenWeight, e.differenceWeight, e.fullBandWeight})
        h.add(v);
    for (const BandFilter* f : {&e.cutLeft, &e.cutRight, &e.keyLeft, &e.keyRight})
        for (const double v : {f->a1, f->a2, f->a3, f->k, f->m1, f->ic1eq, f->ic2eq})
            h.add(v);
    h.add(static_cast<uint64_t>(e.sampleCounter));
    for (const float v : {e.meters.in_peak, e.meters.out_peak, e.meters.key_peak, e.meters.reduction})
        h.add(v);
}

uint64_t renderScene(uint32_t index)
{
    Hash h;
    DuckingEngine engine;
    testing::playGeneratedScene(
        index, engine,
        [&](DuckingEngine& e, const float* const* inputs, float* const* outputs, uint32_t frames) {
            e.process(inputs, outputs, frames);
            for (uint32_t i = 0; i < frames; ++i) {
                h.add(outputs[0][i]);
                h.add(outputs[1][i]);
            }
            hashState(h, e);
            return true;
        });
    return h.value();
}

std::vector<std::string> fingerprintLines()
{
    std::vector<std::string> lines;
    Hash all;
    char line[64];
    for (uint32_t scene = 0; scene < testing::kGeneratedSceneCount; ++scene) {
        const uint64_t value = renderScene(scene);
        all.add(value);
        std::snprintf(line, sizeof line, "scene %3" PRIu32 " %016" PRIx64, scene, value);
        lines.emplace_back(line);
    }
    std::snprintf(line, sizeof line, "all       %016" PRIx64, all.value());
    lines.emplace_back(line);
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> lines = fingerprintLines();
    if (argc < 2) {
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
        return 0;
    }
    std::ifstream saved(argv[1]);
    if (!saved) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    uint32_t changed = 0;
    std::string expected;
    for (const std::string& line : lines) {
        if (!std::getline(saved, expected) || expected != line) {
            std::printf("changed: %s (saved: %s)\n", line.c_str(), expected.c_str());
            ++changed;
        }
    }
    std::printf("%u of %zu lines changed\n", changed, lines.size());
    return changed == 0 ? 0 : 1;
}
