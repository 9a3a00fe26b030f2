// The audio side of a DAW: a thread that runs the processor block after block
// at the pace of a real sound card, and a mailbox through which the meter
// values it sends reach the controller on the main thread, as a host passes
// output parameters on to the editor.
#pragma once

#include "MusicSource.hpp"
#include "Vst3Host.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace hollowtap::bench {

class RealtimeAudio {
public:
    // Starts the thread; the processor must be started already. Silence until
    // setPlaying(true).
    RealtimeAudio(host::PluginInstance& plugin, double sampleRate, int blockFrames);
    ~RealtimeAudio();
    RealtimeAudio(const RealtimeAudio&) = delete;
    RealtimeAudio& operator=(const RealtimeAudio&) = delete;

    void setPlaying(bool playing) noexcept { fPlaying.store(playing); }
    pthread_t thread() noexcept { return fThread.native_handle(); }

    // Main thread: hands each output value that changed since the last call to
    // the controller. Returns how many it handed on.
    int forwardToController();

private:
    void run();

    struct Slot {
        std::atomic<double> value{0}; // normalised
        std::atomic<uint32_t> serial{0};
    };
    static constexpr size_t kSlots = 64; // output parameter IDs below this

    host::PluginInstance& fPlugin;
    MusicSource fMusic;
    const double fSampleRate;
    const int fBlockFrames;
    std::array<Slot, kSlots> fSlots;
    std::array<uint32_t, kSlots> fForwarded{};
    std::vector<float> fBuffers[6];
    std::atomic<bool> fPlaying{false};
    std::atomic<bool> fRunning{true};
    std::thread fThread;
};

} // namespace hollowtap::bench
