// Blocks as CLAP hosts really pass them: fewer (or more) audio ports and
// channels than the plug-in declares, and levels far beyond full scale.
#include <cmath>

#include "CapturedStderr.hpp"
#include "ClapFixture.hpp"
#include "ParameterTable.hpp"

namespace hollowtap::formats {
namespace {

using namespace tavelin;

using ClapProcessTest = ClapTest;

// What a host left out is heard as silence and what it gave is processed: the
// outputs it passed hold what a host passing every port hears with the missing
// inputs silent. No block is refused, and nothing is printed on the audio thread.
TEST_F(ClapProcessTest, ProcessesWhatTheHostGivesAndWritesEveryOutput)
{
    struct Case {
        const char* label;
        ClapPortLayout ports;
        bool silent[4]; // scene channels the plug-in does not receive
        uint32_t blockSize = kBlock;
    };
    const Case cases[] = {
        // Qtractor 0.9.31 passes one input port although two are declared.
        {"the main input port alone", {{2}, {2}}, {false, false, true, true}},
        {"one channel per port", {{1, 1}, {1}}, {false, true, false, true}},
        {"no input port", {{}, {2}}, {true, true, true, true}},
        {"main input empty, sidechain whole", {{0, 2}, {2}}, {true, true, false, false}},
        {"no output port", {{2, 2}, {}}, {false, false, false, false}},
        {"more ports and channels than declared", {{3, 4, 2}, {4, 1}}, {false, false, false, false}},
        {"blocks longer than the activation's maximum, the main input alone",
         {{2}, {2}},
         {false, false, true, true},
         4 * kBlock + 17},
    };
    const Scene scene = makeScene(0.75);
    CapturedStderr printed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene heard = scene;
        for (int ch = 0; ch < 4; ++ch)
            if (c.silent[ch])
                std::fill(heard.channels[ch].begin(), heard.channels[ch].end(), 0.0f);
        auto full = newInstance();
        ASSERT_TRUE(full && full->activate(kSampleRate, kBlock));
        const Rendering expected = render(*full, heard, c.blockSize);

        auto instance = newInstance();
        ASSERT_TRUE(instance && instance->activate(kSampleRate, kBlock));
        bool refused = false;
        const Rendering out = renderInBlocks(
            scene, c.blockSize, [&](const float* const* in, float* const* outs, uint32_t frames) {
                refused |= instance->process(in, outs, frames, c.ports) == CLAP_PROCESS_ERROR;
            });
        EXPECT_FALSE(refused);

        const uint32_t written = c.ports.outputChannels.empty() ? 0 : c.ports.outputChannels[0];
        if (written >= 1) {
            const BitComparison left = compareBits(expected.left, out.left);
            EXPECT_EQ(left.differing, 0u) << "left, first at frame " << left.first;
        }
        if (written >= 2) {
            const BitComparison right = compareBits(expected.right, out.right);
            EXPECT_EQ(right.differing, 0u) << "right, first at frame " << right.first;
        }
        // The block's meters still reach the host (from the last piece of a
        // block run in pieces).
        if (c.blockSize <= kBlock) {
            EXPECT_EQ(instance->value(kInPeak), full->value(kInPeak));
        }
    }
    EXPECT_EQ(printed.text(), "");
}

// +36 dB on every input with +24 dB of detector gain: the detector peaks near
// +60 dB, far above the meters' +24 dB. Every meter value the plug-in sends,
// and every one the host reads, lies within the range the meter declares; the
// peaks pin at its top, as the VST3 host sees them.
TEST_F(ClapProcessTest, MetersStayWithinTheirDeclaredRanges)
{
    ASSERT_TRUE(plugin->activate(kSampleRate, kBlock));
    plugin->queueValue(kKeyGain, 24.0);
    const std::vector<float> loud = overloadSine(kBlock);
    std::vector<float> left(kBlock), right(kBlock);
    const float* in[4] = {loud.data(), loud.data(), loud.data(), loud.data()};
    float* out[2] = {left.data(), right.data()};

    bool sawMeter[kParameterCount] = {};
    for (int block = 0; block < 8; ++block) {
        ASSERT_TRUE(plugin->process(in, out, kBlock));
        for (const clap_event_param_value_t& sent : plugin->sentValues()) {
            ASSERT_LT(sent.param_id, kParameterCount);
            const ParameterInfo& row = kParameterTable[sent.param_id];
            EXPECT_TRUE(sent.value >= row.min && sent.value <= row.max)
                << row.symbol << " sent as " << sent.value;
            sawMeter[sent.param_id] = true;
        }
    }
    for (uint32_t i = kInPeak; i < kParameterCount; ++i) {
        const ParameterInfo& row = kParameterTable[i];
        EXPECT_TRUE(sawMeter[i]) << row.symbol << " was never sent";
        const double v = plugin->value(i);
        EXPECT_TRUE(v >= row.min && v <= row.max) << row.symbol << " reads " << v;
    }
    EXPECT_EQ(plugin->value(kInPeak), 24.0);
    EXPECT_EQ(plugin->value(kKeyPeak), 24.0);
}

} // namespace
} // namespace hollowtap::formats
