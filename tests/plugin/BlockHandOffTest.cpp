// One block: settings in, engine, meters out; activation and rate changes.
#include <limits>
#include <vector>

#include "PluginFixture.hpp"

namespace tavelin::test {
namespace {

class BlockHandOff : public PluginFixture {
protected:
    void runBlock(uint32_t frames, float mainLevel = 0.0f)
    {
        std::vector<float> mainL(frames, mainLevel), mainR(frames, mainLevel), side(frames, 0.0f);
        std::vector<float> outL(frames), outR(frames);
        const float* inputs[] = {mainL.data(), mainR.data(), side.data(), side.data()};
        float* outputs[] = {outL.data(), outR.data()};
        exporter->run(inputs, outputs, frames);
    }
};

TEST_F(BlockHandOff, SettingsAreCopiedBeforeEachBlock)
{
    exporter->activate();
    exporter->setParameterValue(kThreshold, -44.0f);
    exporter->setParameterValue(kMonitor, 1.4f);
    EXPECT_EQ(engine().settings[kThreshold], -28.0f) << "values wait for the next block";
    runBlock(64);
    EXPECT_EQ(engine().settings[kThreshold], -44.0f);
    EXPECT_EQ(engine().settings[kMonitor], 1.0f);
}

TEST_F(BlockHandOff, ZeroFramesStillRefreshesAndPublishes)
{
    exporter->activate();
    exporter->setParameterValue(kDepth, 12.0f);
    engine().meters = MeterReadings{3.0f, 4.0f, 5.0f, 6.0f};
    runBlock(0);
    EXPECT_EQ(engine().settings[kDepth], 12.0f);
    EXPECT_FLOAT_EQ(value(kInPeak), -90.0f);
    EXPECT_FLOAT_EQ(value(kOutPeak), -90.0f);
    EXPECT_FLOAT_EQ(value(kKeyPeak), -90.0f);
    EXPECT_EQ(value(kReduction), 0.0f);
}

// LV2 and CLAP hosts receive the stored readings as they are, so a reading
// outside its meter's range pins at the end, as the VST3 host sees it.
TEST_F(BlockHandOff, MetersArePublishedWithinTheirRanges)
{
    struct Case {
        MeterReadings readings;
        float inPeak, outPeak, keyPeak, reduction;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{30.0f, 36.1f, -120.0f, 17.5f}, 24.0f, 24.0f, -90.0f, 17.5f},
        {{-12.5f, 23.99f, 60.1f, 18.5f}, -12.5f, 23.99f, 24.0f, 18.0f},
        {{-90.0f, 24.0f, -89.5f, -0.25f}, -90.0f, 24.0f, -89.5f, 0.0f},
        {{nan, nan, nan, nan}, -90.0f, -90.0f, -90.0f, 0.0f},
    };
    for (const Case& c : cases) {
        engine().meters = c.readings;
        Access::publishMeters(plugin);
        EXPECT_EQ(value(kInPeak), c.inPeak);
        EXPECT_EQ(value(kOutPeak), c.outPeak);
        EXPECT_EQ(value(kKeyPeak), c.keyPeak);
        EXPECT_EQ(value(kReduction), c.reduction);
    }
}

TEST_F(BlockHandOff, FullScaleInputReadsZeroDecibels)
{
    exporter->activate();
    runBlock(256, 1.0f);
    EXPECT_NEAR(value(kInPeak), 0.0f, 1e-5f);
}

TEST_F(BlockHandOff, ActivationRefreshesAndResetsAtTheHostRate)
{
    exporter->setSampleRate(44100.0);
    exporter->setParameterValue(kRatio, 8.0f);
    exporter->activate();
    EXPECT_EQ(engine().sampleRate, 44100.0);
    EXPECT_EQ(engine().settings[kRatio], 8.0f);
}

TEST_F(BlockHandOff, RateChangeResetsWithoutRefreshing)
{
    exporter->activate();
    exporter->setParameterValue(kRatio, 8.0f);
    Access::sampleRateChanged(plugin, 96000.0);
    EXPECT_EQ(engine().sampleRate, 96000.0);
    EXPECT_EQ(engine().settings[kRatio], 4.0f);
    Access::sampleRateChanged(plugin, 0.0);
    EXPECT_EQ(engine().sampleRate, 48000.0) << "an invalid rate falls back to 48 kHz";
}

} // namespace
} // namespace tavelin::test
