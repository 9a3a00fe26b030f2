// Parameter events and value texts as a careless or hostile CLAP host sends
// and asks for them: ids the plug-in never declared, points that hold no
// number, texts of values that have none.
#include <cmath>
#include <limits>

#include "CapturedStderr.hpp"
#include "ClapFixture.hpp"
#include "FactoryPrograms.hpp"
#include "ParameterTable.hpp"

namespace hollowtap::formats {
namespace {

using namespace tavelin;

using ClapEventTest = ClapTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Stale automation after an update, or a host bug: the event is dropped, the
// values beside it still arrive, and nothing is printed on the audio thread.
TEST_F(ClapEventTest, UndeclaredIdsAreIgnoredInProcessAndFlush)
{
    const clap_id undeclared[] = {kParameterCount, kParameterCount + 1, 1000,
                                  1000000,         CLAP_INVALID_ID - 1, CLAP_INVALID_ID};
    ASSERT_TRUE(plugin->activate(kSampleRate, kBlock));
    CapturedStderr printed;
    for (const bool throughFlush : {false, true}) {
        for (const clap_id id : undeclared) {
            SCOPED_TRACE(::testing::Message() << "id " << id << (throughFlush ? " in flush" : " in process"));
            const double mix = throughFlush ? 25.0 : 75.0;
            plugin->queueValue(id, 1.0);
            plugin->queueValue(kMix, mix);
            plugin->queueValue(id, 0.5);
            if (throughFlush)
                plugin->flush();
            else
                runSilentBlock(*plugin);
            EXPECT_EQ(plugin->value(kMix), mix);
            for (uint32_t i = 0; i < kInputParameterCount; ++i) {
                if (i != kMix) {
                    EXPECT_EQ(plugin->value(i), kParameterTable[i].def) << kParameterTable[i].symbol;
                }
            }
        }
    }
    EXPECT_EQ(printed.text(), "");
}

// A point that holds no number leaves every control as it was, in a block and
// in a flush alike.
TEST_F(ClapEventTest, PointsWithoutANumberLeaveEveryValueAsItWas)
{
    ASSERT_TRUE(plugin->activate(kSampleRate, kBlock));
    for (uint32_t i = 0; i < kInputParameterCount; ++i) {
        const ParameterInfo& row = kParameterTable[i];
        SCOPED_TRACE(row.symbol);
        // Away from both ends and the default, where a point made into a number would land.
        const double kept = isSwitchParameter(i) ? (row.def > row.min ? row.min : row.max)
                                                 : row.min + 0.375 * (row.max - row.min);
        plugin->queueValue(i, kept);
        runSilentBlock(*plugin);
        for (const double point : {kNaN, -kNaN, kInfinity, -kInfinity}) {
            plugin->queueValue(i, point);
            runSilentBlock(*plugin);
            plugin->queueValue(i, point);
            plugin->flush();
            EXPECT_FLOAT_EQ(static_cast<float>(plugin->value(i)), static_cast<float>(kept)) << point;
        }
    }
}

// The meters are read-only: a host that writes them anyway, in a block or a
// flush, changes nothing.
TEST_F(ClapEventTest, HostCannotWriteTheMeters)
{
    ASSERT_TRUE(plugin->activate(kSampleRate, kBlock));
    for (uint32_t i = kInPeak; i < kParameterCount; ++i)
        plugin->queueValue(i, 12.0);
    runSilentBlock(*plugin);
    for (uint32_t i = kInPeak; i < kParameterCount; ++i)
        plugin->queueValue(i, 12.0);
    plugin->flush();
    // What a silent block reads: the level floor, and no reduction.
    for (const uint32_t i : {kInPeak, kOutPeak, kKeyPeak})
        EXPECT_LT(plugin->value(i), -89.99) << kParameterTable[i].symbol;
    EXPECT_EQ(plugin->value(kReduction), 0.0);
}

// A NaN holds no value, and so has no text, as the VST3 refuses it; nor has a
// switch value that no whole number of the host's int can hold. Everything
// else reads as before.
TEST_F(ClapEventTest, NanAndUnrepresentableValuesHaveNoText)
{
    struct Case {
        uint32_t index;
        double value;
        const char* text; // nullptr: no text
    };
    const Case cases[] = {
        {kMonitor, kNaN, nullptr},   {kSource, -kNaN, nullptr},
        {kLink, kNaN, nullptr},      {kFrequency, kNaN, nullptr},
        {kBypass, kNaN, nullptr},    {kInPeak, kNaN, nullptr},
        {kMonitor, 1e30, nullptr},   {kMonitor, -1e30, nullptr},
        {kMode, kInfinity, nullptr}, {kMode, 3e9, nullptr},
        {kMonitor, 2.4, "2"},        {kMonitor, 7.0, "7"},
        {kMonitor, -1.5, "-2"},      {kFrequency, 1234.5, "1234.500000"},
        {kBypass, 0.75, "1.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << kParameterTable[c.index].symbol << " " << c.value);
        EXPECT_EQ(plugin->valueText(c.index, c.value), c.text ? c.text : "(no text)");
    }
}

} // namespace
} // namespace hollowtap::formats
