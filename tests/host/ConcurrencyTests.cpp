// The VST3 API lets a host restore a project (setState, on its main thread)
// while the audio thread processes. Built with ThreadSanitizer, this stress
// shows any data race between the two; in any build it checks that the
// processor ends up with the restored values and still takes the host's.
#include "HostFixture.hpp"
#include "ProjectState.hpp"

#include <atomic>
#include <thread>

using namespace Steinberg;

namespace hollowtap::host::test {
namespace {

constexpr int kRestores = 200;
constexpr int32_t kBlock = 64;

using ConcurrencyTest = HostTest;

TEST_F(ConcurrencyTest, RestoringWhileTheAudioThreadProcesses)
{
    startAt(48000.0, kBlock);
    // The controller belongs to the main thread; a DAW passes meters on from there.
    plugin->forwardOutputsToController = false;
    const std::vector<char> projects[2] = {
        writeProjectState("3", {{"monitor", "2"}, {"mix", "40"}, {"threshold", "-50"}}),
        writeProjectState("1", {{"monitor", "1"}, {"mix", "70"}, {"threshold", "-20"}}),
    };

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        const std::vector<float> silence(kBlock, 0.0f);
        std::vector<float> outL(kBlock), outR(kBlock);
        const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
        float* out[2] = {outL.data(), outR.data()};
        for (int block = 0; !stop.load(); ++block) {
            // Automation on the parameters the projects also set.
            plugin->queueForProcessor(idOf(tavelin::kMix), (block % 10) / 10.0);
            plugin->queueForProcessor(idOf(tavelin::kMonitor), (block % 3) / 2.0);
            // And now and then a program chosen in the host.
            if (block % 7 == 0)
                plugin->queueForProcessor(plugin->programParameterId(), (block % 6) / 5.0);
            plugin->process(in, out, kBlock);
        }
    });
    for (int i = 0; i < kRestores; ++i) {
        ByteStream stream(projects[i % 2]);
        EXPECT_EQ(plugin->component()->setState(&stream), kResultOk);
    }
    stop = true;
    audio.join();

    // Quiet again: a restore holds...
    ASSERT_EQ(plugin->loadState(projects[0]), kResultOk);
    runSilentBlock(kBlock);
    ProjectState state = parseProjectState(plugin->saveState());
    EXPECT_EQ(*state.find("monitor"), "2");
    EXPECT_EQ(*state.find("threshold"), "-50");
    // ...and the host's next value gets through even when it equals the value the
    // processor held before the restore.
    plugin->queueForProcessor(idOf(tavelin::kMonitor), 0.5);
    runSilentBlock(kBlock);
    ASSERT_EQ(plugin->loadState(projects[0]), kResultOk);
    plugin->queueForProcessor(idOf(tavelin::kMonitor), 0.5);
    runSilentBlock(kBlock);
    state = parseProjectState(plugin->saveState());
    EXPECT_EQ(*state.find("monitor"), "1");
}

} // namespace
} // namespace hollowtap::host::test
