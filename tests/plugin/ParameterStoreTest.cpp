// The lock-free store: every value from outside is validated where it enters.
#include <limits>

#include "PluginFixture.hpp"

namespace tavelin::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using ParameterStore = PluginFixture;

TEST_F(ParameterStore, StartsAtTheDefaults)
{
    for (uint32_t i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(value(i), kParameterTable[i].def) << kParameterTable[i].symbol;
    EXPECT_EQ(value(kFrequency), 80.0f);
    EXPECT_EQ(value(kInPeak), -90.0f);
    EXPECT_EQ(value(kReduction), 0.0f);
}

struct StoreCase {
    uint32_t index;
    float in;
    float stored;
};

TEST_F(ParameterStore, ValidatesEveryIncomingValue)
{
    const StoreCase cases[] = {
        {kMonitor, 1.5f, 2.0f},     {kMonitor, 2.7f, 2.0f},     {kSource, 0.5f, 1.0f},
        {kSource, 0.49f, 0.0f},     {kFrequency, 5.0f, 30.0f},  {kFrequency, 20000.0f, 12000.0f},
        {kWidth, 0.3f, 0.3f},       {kThreshold, kNaN, -28.0f}, {kThreshold, -kInf, -28.0f},
        {kThreshold, kInf, -28.0f}, {kBypass, 0.7f, 1.0f},      {kMix, 37.5f, 37.5f},
    };
    for (const StoreCase& c : cases) {
        SetUp();
        exporter->setParameterValue(c.index, c.in);
        EXPECT_EQ(value(c.index), c.stored) << kParameterTable[c.index].symbol << " <- " << c.in;
    }
}

TEST_F(ParameterStore, MetersAndUnknownIndicesCannotBeWritten)
{
    set(kInPeak, 0.0f);
    set(kReduction, 5.0f);
    set(23, 1.0f);
    set(1000, 1.0f);
    EXPECT_EQ(value(kInPeak), -90.0f);
    EXPECT_EQ(value(kReduction), 0.0f);
    EXPECT_EQ(get(23), 0.0f);
    EXPECT_EQ(get(0xffffffffu), 0.0f);
}

TEST_F(ParameterStore, RefreshKeepsTheLastValidSettingForANonFiniteStoredValue)
{
    exporter->setParameterValue(kThreshold, -40.0f);
    Access::refreshSettings(plugin);
    ASSERT_EQ(engine().settings[kThreshold], -40.0f);

    Access::stored(plugin, kThreshold).store(kNaN);
    Access::stored(plugin, kRatio).store(kInf);
    Access::stored(plugin, kMonitor).store(7.4f); // out of range: limited on the way in
    Access::refreshSettings(plugin);
    EXPECT_EQ(engine().settings[kThreshold], -40.0f);
    EXPECT_EQ(engine().settings[kRatio], 4.0f);
    EXPECT_EQ(engine().settings[kMonitor], 2.0f);
}

} // namespace
} // namespace tavelin::test
