#include "HostRender.hpp"

#include <algorithm>
#include <stdexcept>

#include "ParameterTable.hpp"
#include "Vst3Host.hpp"

namespace clitest {

using namespace hollowtap::host;

HostRenderResult renderWithHost(const Audio& track, const Audio& lead, std::optional<int> program,
                                const std::vector<std::pair<unsigned, double>>& values, int blockFrames)
{
    std::string error;
    auto module = PluginModule::load(HOLLOWTAP_BUNDLE_PATH, error);
    auto plugin = module ? PluginInstance::create(module, error) : nullptr;
    if (!plugin)
        throw std::runtime_error("cannot load the bundle: " + error);

    if (program)
        plugin->selectProgram(*program);
    for (const auto& [index, value] : values)
        plugin->setPlain(kParameterIdOffset + index, value);
    plugin->setSidechainActive(true);
    plugin->setupProcessing(track.sampleRate, blockFrames, Steinberg::Vst::kSample32,
                            Steinberg::Vst::kOffline);
    plugin->start();
    // The session's values reach the processor with a block; playback then
    // starts from a fresh activation that already holds them.
    std::vector<float> scratch(2 * blockFrames);
    float* primeOut[2] = {scratch.data(), scratch.data() + blockFrames};
    plugin->process(nullptr, primeOut, 1);
    plugin->stop();
    plugin->start();

    HostRenderResult result;
    result.output.sampleRate = track.sampleRate;
    result.output.channels.assign(2, std::vector<float>(track.frames()));
    const auto channelOf = [](const Audio& audio, size_t ch) {
        return audio.channels.empty() ? nullptr
                                      : audio.channels[std::min(ch, audio.channels.size() - 1)].data();
    };
    const unsigned meter = kParameterIdOffset + tavelin::kReduction;
    for (size_t start = 0; start < track.frames(); start += blockFrames) {
        const auto frames = static_cast<int>(std::min<size_t>(blockFrames, track.frames() - start));
        const float* leadLeft = channelOf(lead, 0);
        const float* leadRight = channelOf(lead, 1);
        const float* inputs[4] = {channelOf(track, 0) + start, channelOf(track, 1) + start,
                                  leadLeft ? leadLeft + start : nullptr,
                                  leadRight ? leadRight + start : nullptr};
        float* outputs[2] = {result.output.channels[0].data() + start,
                             result.output.channels[1].data() + start};
        plugin->process(inputs, outputs, frames);
        const double normalised = plugin->lastOutputValue(meter);
        if (normalised >= 0.0)
            result.largestReductionDb =
                std::max(result.largestReductionDb,
                         static_cast<float>(plugin->plainFromNormalized(meter, normalised)));
    }
    plugin->stop();
    return result;
}

} // namespace clitest
