#include "RealtimeAudio.hpp"

#include <algorithm>
#include <chrono>

namespace hollowtap::bench {

RealtimeAudio::RealtimeAudio(host::PluginInstance& plugin, double sampleRate, int blockFrames)
    : fPlugin(plugin), fMusic(sampleRate), fSampleRate(sampleRate), fBlockFrames(blockFrames)
{
    for (std::vector<float>& buffer : fBuffers)
        buffer.assign(static_cast<size_t>(blockFrames), 0.0f);
    // The main thread forwards, every 16 ms, what this thread collects.
    fPlugin.forwardOutputsToController = false;
    fThread = std::thread([this] { run(); });
}

RealtimeAudio::~RealtimeAudio()
{
    fRunning.store(false);
    fThread.join();
}

void RealtimeAudio::run()
{
    using Clock = std::chrono::steady_clock;
    const auto blockTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(fBlockFrames) / fSampleRate));
    const float* inputs[4] = {fBuffers[0].data(), fBuffers[1].data(), fBuffers[2].data(), fBuffers[3].data()};
    float* outputs[2] = {fBuffers[4].data(), fBuffers[5].data()};
    Clock::time_point due = Clock::now();
    while (fRunning.load()) {
        if (fPlaying.load()) {
            fMusic.render(fBuffers[0].data(), fBuffers[1].data(), fBuffers[2].data(), fBuffers[3].data(),
                          fBlockFrames);
        } else {
            for (int channel = 0; channel < 4; ++channel)
                std::fill(fBuffers[channel].begin(), fBuffers[channel].end(), 0.0f);
        }
        fPlugin.process(inputs, outputs, fBlockFrames);
        for (const host::OutputChange& change : fPlugin.outputChanges()) {
            if (change.id >= kSlots)
                continue;
            Slot& slot = fSlots[change.id];
            slot.value.store(change.value, std::memory_order_relaxed);
            slot.serial.fetch_add(1, std::memory_order_release);
        }
        due += blockTime;
        std::this_thread::sleep_until(due);
    }
}

int RealtimeAudio::forwardToController()
{
    int forwarded = 0;
    for (size_t id = 0; id < kSlots; ++id) {
        const uint32_t serial = fSlots[id].serial.load(std::memory_order_acquire);
        if (serial == fForwarded[id])
            continue;
        fForwarded[id] = serial;
        fPlugin.controller()->setParamNormalized(static_cast<Steinberg::Vst::ParamID>(id),
                                                 fSlots[id].value.load(std::memory_order_relaxed));
        ++forwarded;
    }
    return forwarded;
}

} // namespace hollowtap::bench
