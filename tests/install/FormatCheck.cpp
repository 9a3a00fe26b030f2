// Loads the installed plug-ins as hosts do and renders one scene through each:
// a bass line with a kick on the sidechain that enters after half a second.
// Every format must load, give finite audio, leave the bass alone before the
// kick, duck it under the kick, and give the same bits as the others.
// Usage: hollowtap_format_check [--lv2 BUNDLE] [--vst3 BUNDLE] [--clap FILE]
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ClapHost.hpp"
#include "Lv2Host.hpp"
#include "Vst3Host.hpp"

namespace {

constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr size_t kFrames = 96000;    // two seconds
constexpr size_t kKickStart = 24000; // the kick enters at 0.5 s
constexpr double kRequiredDuckDb = 2.0;

struct Scene {
    std::vector<float> channels[4];
};

Scene makeScene()
{
    const double twoPi = 2.0 * 3.14159265358979323846;
    Scene scene;
    for (auto& channel : scene.channels)
        channel.resize(kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const float bass = static_cast<float>(0.4 * std::sin(twoPi * 82.0 * t));
        scene.channels[0][i] = bass;
        scene.channels[1][i] = bass;
        // A kick every 250 ms: a 60 Hz thump with a fast decay.
        const double since = i < kKickStart ? -1.0 : std::fmod(t - 0.5, 0.25);
        const float kick =
            since < 0.0 ? 0.0f : static_cast<float>(std::exp(-since * 12.0) * std::sin(twoPi * 60.0 * since));
        scene.channels[2][i] = 0.9f * kick;
        scene.channels[3][i] = 0.9f * kick;
    }
    return scene;
}

using Process = std::function<bool(const float* const*, float* const*, uint32_t)>;

struct Rendering {
    std::string format;
    std::vector<float> left, right;
};

Rendering render(const std::string& format, const Scene& scene, const Process& process)
{
    Rendering out{format, std::vector<float>(kFrames), std::vector<float>(kFrames)};
    for (size_t start = 0; start < kFrames; start += kBlock) {
        const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(kBlock, kFrames - start));
        const float* in[4];
        for (int c = 0; c < 4; ++c)
            in[c] = scene.channels[c].data() + start;
        float* const outs[2] = {out.left.data() + start, out.right.data() + start};
        if (!process(in, outs, frames))
            throw std::runtime_error(format + ": a block failed");
    }
    return out;
}

double rmsDb(const std::vector<float>& signal, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(signal[i]) * signal[i];
    return 10.0 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
}

// Finite, untouched before the kick, ducked under it.
bool judge(const Rendering& out, const Scene& scene)
{
    for (size_t i = 0; i < kFrames; ++i) {
        if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i])) {
            std::printf("%s: a non-finite sample at frame %zu\n", out.format.c_str(), i);
            return false;
        }
    }
    // Settled before the kick (from 0.25 s), and the last second under it.
    const double before = rmsDb(out.left, 12000, kKickStart) - rmsDb(scene.channels[0], 12000, kKickStart);
    const double under =
        rmsDb(out.left, kFrames / 2, kFrames) - rmsDb(scene.channels[0], kFrames / 2, kFrames);
    std::printf("%s: %+.2f dB before the kick, %+.2f dB under it\n", out.format.c_str(), before, under);
    if (std::fabs(before) > 0.1) {
        std::printf("%s: the bass changed before the kick\n", out.format.c_str());
        return false;
    }
    if (under > -kRequiredDuckDb) {
        std::printf("%s: the bass was not ducked by %.0f dB under the kick\n", out.format.c_str(),
                    kRequiredDuckDb);
        return false;
    }
    return true;
}

bool sameBits(const Rendering& a, const Rendering& b)
{
    const bool same = std::memcmp(a.left.data(), b.left.data(), kFrames * sizeof(float)) == 0 &&
                      std::memcmp(a.right.data(), b.right.data(), kFrames * sizeof(float)) == 0;
    if (!same)
        std::printf("%s and %s give different samples\n", a.format.c_str(), b.format.c_str());
    return same;
}

Rendering renderVst3(const std::string& bundle, const Scene& scene)
{
    using namespace hollowtap::host;
    std::string error;
    auto module = PluginModule::load(bundle, error);
    auto plugin = module ? PluginInstance::create(module, error) : nullptr;
    if (!plugin)
        throw std::runtime_error("VST3 " + bundle + ": " + error);
    plugin->setSidechainActive(true);
    plugin->setupProcessing(kSampleRate, kBlock);
    plugin->start();
    return render("VST3", scene, [&](const float* const* in, float* const* out, uint32_t frames) {
        plugin->process(in, out, frames);
        return true;
    });
}

Rendering renderClap(const std::string& file, const Scene& scene)
{
    using namespace hollowtap::formats;
    std::string error;
    auto module = ClapModule::load(file, error);
    auto plugin = module ? ClapPlugin::create(module, error) : nullptr;
    if (!plugin || !plugin->activate(kSampleRate, kBlock))
        throw std::runtime_error("CLAP " + file + ": " + (error.empty() ? "does not activate" : error));
    return render("CLAP", scene, [&](const float* const* in, float* const* out, uint32_t frames) {
        return plugin->process(in, out, frames);
    });
}

Rendering renderLv2(const std::string& bundle, const Scene& scene)
{
    using namespace hollowtap::formats;
    Lv2World world(bundle);
    const LilvPlugin* plugin = world.plugin("urn:tavelin:hollowtap");
    if (plugin == nullptr)
        throw std::runtime_error("LV2 " + bundle + ": no plug-in urn:tavelin:hollowtap");
    Lv2Instance instance(world, plugin, kSampleRate, kBlock);
    if (!instance.valid())
        throw std::runtime_error("LV2 " + bundle + ": does not instantiate");
    return render("LV2", scene, [&](const float* const* in, float* const* out, uint32_t frames) {
        instance.run(in, out, frames);
        return true;
    });
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> wanted;
    for (int i = 1; i + 1 < argc; i += 2)
        wanted.emplace_back(argv[i], std::filesystem::absolute(argv[i + 1]).string());
    if (wanted.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s [--lv2 BUNDLE] [--vst3 BUNDLE] [--clap FILE]\n", argv[0]);
        return 2;
    }
    const Scene scene = makeScene();
    std::vector<Rendering> renderings;
    try {
        for (const auto& [option, path] : wanted) {
            if (option == "--lv2")
                renderings.push_back(renderLv2(path, scene));
            else if (option == "--vst3")
                renderings.push_back(renderVst3(path, scene));
            else if (option == "--clap")
                renderings.push_back(renderClap(path, scene));
            else
                throw std::runtime_error("unknown option " + option);
        }
    } catch (const std::exception& failure) {
        std::printf("%s\n", failure.what());
        return 1;
    }
    bool fine = true;
    for (const Rendering& rendering : renderings)
        fine = judge(rendering, scene) && fine;
    for (size_t i = 1; i < renderings.size(); ++i)
        fine = sameBits(renderings[0], renderings[i]) && fine;
    std::printf(fine ? "every format loads, processes and ducks alike\n" : "FAILED\n");
    return fine ? 0 : 1;
}
