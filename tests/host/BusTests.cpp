/*
 * Checks the VST3 plug-in's buses through the HostTest fixture. The tests cover the counts and
 * details of the main and sidechain inputs and the output, the refusal of any arrangement but
 * stereo, and 32-bit-only processing. Sidechain audio is observed through the key_peak meter, and
 * it reaches the plug-in only after the host activates that bus.
 */
#include "HostFixture.hpp"
#include "Signals.hpp"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace hollowtap::host::test {
namespace {

using BusTest = HostTest;

TEST_F(BusTest, ThreeStereoAudioBusesAndNoEventBus)
{
    struct Expected {
        BusDirection direction;
        int32 index;
        const char* name;
        BusType type;
        uint32 flags;
    };
    // The sidechain is an aux bus that is not active by default, unlike the two main buses.
    const Expected buses[] = {
        {kInput, 0, "Audio Input", kMain, BusInfo::kDefaultActive},
        {kInput, 1, "Sidechain L", kAux, 0},
        {kOutput, 0, "Audio Output", kMain, BusInfo::kDefaultActive},
    };
    IComponent* component = plugin->component();
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 2);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
    for (const Expected& bus : buses) {
        SCOPED_TRACE(bus.name);
        BusInfo info{};
        // An ASSERT failure ends the whole test, not just this iteration.
        ASSERT_EQ(component->getBusInfo(kAudio, bus.direction, bus.index, info), kResultOk);
        EXPECT_EQ(ascii(info.name), bus.name);
        EXPECT_EQ(info.busType, bus.type);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(info.flags, bus.flags);
        SpeakerArrangement arrangement = 0;
        ASSERT_EQ(plugin->processor()->getBusArrangement(bus.direction, bus.index, arrangement), kResultOk);
        EXPECT_EQ(arrangement, SpeakerArr::kStereo);
    }
}

TEST_F(BusTest, RefusesEveryArrangementButStereo)
{
    // kEmpty, a layout of no channels, must be refused as well.
    const SpeakerArrangement others[] = {SpeakerArr::kMono, SpeakerArr::k30Cine, SpeakerArr::k51,
                                         SpeakerArr::kEmpty};
    for (SpeakerArrangement other : others) {
        SCOPED_TRACE(other);
        // Each case changes exactly one bus from stereo, so a wrong acceptance points to that bus.
        SpeakerArrangement mainOther[] = {other, SpeakerArr::kStereo};
        SpeakerArrangement sideOther[] = {SpeakerArr::kStereo, other};
        SpeakerArrangement stereo[] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
        SpeakerArrangement outOther[] = {other};
        SpeakerArrangement outStereo[] = {SpeakerArr::kStereo};
        // DPF refuses with an error code rather than kResultFalse: anything but OK is a refusal.
        EXPECT_NE(plugin->processor()->setBusArrangements(mainOther, 2, outStereo, 1), kResultOk);
        EXPECT_NE(plugin->processor()->setBusArrangements(sideOther, 2, outStereo, 1), kResultOk);
        EXPECT_NE(plugin->processor()->setBusArrangements(stereo, 2, outOther, 1), kResultOk);
    }
    // After all the refusals every bus still reports stereo, so a refused call left nothing
    // half-applied.
    for (int32 index : {0, 1}) {
        SpeakerArrangement arrangement = 0;
        ASSERT_EQ(plugin->processor()->getBusArrangement(kInput, index, arrangement), kResultOk);
        EXPECT_EQ(arrangement, SpeakerArr::kStereo);
    }
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(plugin->processor()->getBusArrangement(kOutput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, SpeakerArr::kStereo);
}

TEST_F(BusTest, ProcessesThirtyTwoBitOnly)
{
    EXPECT_EQ(plugin->processor()->canProcessSampleSize(kSample32), kResultTrue);
    // Both kResultFalse and an error code count as refusal.
    EXPECT_NE(plugin->processor()->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_NE(plugin->setupProcessing(48000.0, 512, kSample64), kResultOk);
    EXPECT_EQ(plugin->processor()->getLatencySamples(), 0u);
}

// The detector meter (key_peak) shows what the plug-in receives on the
// sidechain: -90 dB (its floor) for silence.
class SidechainTest : public HostTest {
protected:
    // Runs one 512-frame block with the main inputs silent, so the meter can only show the
    // sidechain. The sidechain state is set first, then processing is set up and started.
    double keyPeakDb(bool activateSidechain)
    {
        EXPECT_EQ(plugin->setSidechainActive(activateSidechain), kResultOk);
        EXPECT_EQ(plugin->setupProcessing(48000.0, 512), kResultOk);
        EXPECT_EQ(plugin->start(), kResultOk);
        const size_t frames = 512;
        std::vector<float> mainL(frames, 0.0f), mainR(frames, 0.0f);
        // At 48 kHz a 1 kHz sine has 48 samples per cycle, so the 512 frames span more than ten
        // cycles.
        const std::vector<float> side = sine(48000.0, 1000.0, 0.5, frames);
        std::vector<float> outL(frames), outR(frames);
        // The four input channels are main left and right, then the sidechain's left and right,
        // both fed the same sine.
        const float* in[4] = {mainL.data(), mainR.data(), side.data(), side.data()};
        float* out[2] = {outL.data(), outR.data()};
        EXPECT_EQ(plugin->process(in, out, static_cast<int32>(frames)), kResultOk);
        // The meter is read from the controller as a normalized value and mapped back to dB
        // through the parameter's own range.
        const double normalized = plugin->controllerValue(idOf(tavelin::kKeyPeak));
        return plugin->plainFromNormalized(idOf(tavelin::kKeyPeak), normalized);
    }
};

TEST_F(SidechainTest, SilentUntilTheHostActivatesIt)
{
    EXPECT_NEAR(keyPeakDb(false), -90.0, 0.01);
}

TEST_F(SidechainTest, DeliveredOnceActivated)
{
    // A 0.5 peak sine: about -6 dB.
    EXPECT_NEAR(keyPeakDb(true), 20.0 * std::log10(0.5), 0.1);
}

} // namespace
} // namespace hollowtap::host::test
