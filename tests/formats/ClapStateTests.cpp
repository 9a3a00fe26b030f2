// A CLAP host's stream may move fewer bytes per call than asked for, and a
// project may come from another version of the plug-in or be damaged: the
// state loads what it holds, and the instance stays sound.
#include <algorithm>
#include <cstdlib>

#include "ClapFixture.hpp"
#include "FactoryPrograms.hpp"
#include "ParameterTable.hpp"
#include "ProjectState.hpp"

namespace hollowtap::formats {
namespace {

using namespace tavelin;
using host::test::garbageStates;
using host::test::parseProjectState;
using host::test::ProjectState;
using host::test::writeProjectState;

constexpr size_t kLargestPiece = 64; // bytes per call, tried from 1 up

class ClapStateTest : public ClapTest {
protected:
    // A state unlike the defaults in every control and in its program, as the
    // plug-in itself writes it.
    std::vector<char> unusualState()
    {
        std::vector<std::pair<std::string, std::string>> values;
        for (uint32_t i = 0; i < kInputParameterCount; ++i) {
            const ParameterInfo& row = kParameterTable[i];
            // Switches to the end opposite their default; the rest 30 % into the range.
            const float value = isSwitchParameter(i) ? (row.def > row.min ? row.min : row.max)
                                                     : row.min + 0.3f * (row.max - row.min);
            values.emplace_back(row.symbol, std::to_string(value));
        }
        EXPECT_TRUE(plugin->loadState(writeProjectState("4", values)));
        return plugin->saveState();
    }

    // Every control as the plug-in reports it to the host.
    static void expectValues(const ClapPlugin& instance, const float (&values)[kInputParameterCount])
    {
        for (uint32_t i = 0; i < kInputParameterCount; ++i)
            EXPECT_NEAR(instance.value(i), values[i], 1e-4) << kParameterTable[i].symbol;
    }

    static void expectEveryValueInRange(const ClapPlugin& instance)
    {
        for (uint32_t i = 0; i < kInputParameterCount; ++i) {
            const double v = instance.value(i);
            EXPECT_TRUE(v >= kParameterTable[i].min && v <= kParameterTable[i].max)
                << kParameterTable[i].symbol << " = " << v;
        }
    }
};

TEST_F(ClapStateTest, RestoresThroughStreamsThatReadInSmallPieces)
{
    const std::vector<char> state = unusualState();
    const ProjectState expected = parseProjectState(state);
    ASSERT_EQ(expected.values.size(), size_t{kInputParameterCount});
    const std::vector<char> defaults = writeProjectState("0", {});
    for (size_t piece = 1; piece <= kLargestPiece; ++piece) {
        SCOPED_TRACE(::testing::Message() << piece << " bytes per read");
        ASSERT_TRUE(plugin->loadState(defaults));
        ASSERT_TRUE(plugin->loadState(state, piece));
        EXPECT_EQ(plugin->saveState(), state);
        for (uint32_t i = 0; i < kInputParameterCount; ++i)
            EXPECT_NEAR(plugin->value(i), std::atof(expected.find(kParameterTable[i].symbol)->c_str()), 1e-3)
                << kParameterTable[i].symbol;
    }
}

TEST_F(ClapStateTest, SavesThroughStreamsThatWriteInSmallPieces)
{
    const std::vector<char> state = unusualState();
    ASSERT_GT(state.size(), kLargestPiece);
    for (size_t piece = 1; piece <= kLargestPiece; ++piece)
        EXPECT_EQ(plugin->saveState(piece), state) << piece << " bytes per write";
}

// A program the plug-in does not have is ignored: the current one stays, and
// the values stored after it still load.
TEST_F(ClapStateTest, ProgramOutsideTheListIsIgnored)
{
    for (const char* program : {"6", "-1", "1000"}) {
        SCOPED_TRACE(program);
        ASSERT_TRUE(plugin->loadState(writeProjectState("2", {})));
        ASSERT_TRUE(plugin->loadState(writeProjectState(program, {{"mix", "50"}})));
        const ProjectState state = parseProjectState(plugin->saveState());
        EXPECT_EQ(state.program, "2");
        ASSERT_NE(state.find("mix"), nullptr);
        EXPECT_EQ(*state.find("mix"), "50");
        EXPECT_EQ(*state.find("frequency"), "1800"); // still program 2's
    }
}

// Projects of other versions: a program alone, a few of the keys, keys this
// version does not know (or may not take), values it would not write. Each
// loads its program first, then what it stores, each value validated.
TEST_F(ClapStateTest, StatesOfOtherVersionsLoadWhatTheyHold)
{
    struct Case {
        const char* label;
        std::vector<char> state;
        uint32_t program;                                  // whose values are expected
        std::vector<std::pair<uint32_t, float>> overrides; // on top of them
    };
    const Case cases[] = {
        {"a program alone", writeProjectState("3", {}), 3, {}},
        {"fewer keys",
         writeProjectState("2", {{"threshold", "-40"}, {"mix", "62.5"}}),
         2,
         {{kThreshold, -40.0f}, {kMix, 62.5f}}},
        {"no program", writeProjectState("", {{"depth", "12"}}), 0, {{kDepth, 12.0f}}},
        {"unknown keys, meters, values out of range and NaN",
         writeProjectState("0", {{"no_such_control", "5"},
                                 {"mix", "50"},
                                 {"in_peak", "12"},
                                 {"reduction", "6"},
                                 {"depth", "99"},
                                 {"monitor", "7"},
                                 {"threshold", "nan"},
                                 {"release", "-inf"}}),
         0,
         {{kMix, 50.0f}, {kDepth, 18.0f}, {kMonitor, 2.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto instance = newInstance();
        ASSERT_TRUE(instance && instance->activate(kSampleRate, kBlock));
        ASSERT_TRUE(instance->loadState(c.state));
        runSilentBlock(*instance);
        float expected[kInputParameterCount];
        std::copy(std::begin(kFactoryPrograms[c.program].values),
                  std::end(kFactoryPrograms[c.program].values), expected);
        for (const auto& [index, value] : c.overrides)
            expected[index] = value;
        expectValues(*instance, expected);
        // A state cannot write a meter: they show the silent block.
        EXPECT_LT(instance->value(kInPeak), -89.0);
        EXPECT_EQ(instance->value(kReduction), 0.0);
    }
}

// Garbage changes nothing; a project cut short loads the pairs it holds in
// full. Either way every value stays within its range and the instance goes on
// processing and saving.
TEST_F(ClapStateTest, DamagedStatesLeaveTheInstanceSound)
{
    ASSERT_TRUE(plugin->activate(kSampleRate, kBlock));
    plugin->queueValue(kMix, 42.0);
    runSilentBlock(*plugin);
    const std::vector<char> before = plugin->saveState();
    const std::vector<std::vector<char>> garbage = garbageStates();
    for (size_t i = 0; i < garbage.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "garbage " << i << " of " << garbage[i].size() << " bytes");
        plugin->loadState(garbage[i]);
        runSilentBlock(*plugin);
        EXPECT_EQ(plugin->saveState(), before);
    }

    const std::vector<char> valid = writeProjectState("3", {{"mix", "10"}, {"threshold", "-50"}});
    for (size_t cut = 1; cut < valid.size(); cut += 7) {
        SCOPED_TRACE(::testing::Message() << "cut after " << cut << " bytes");
        plugin->loadState(std::vector<char>(valid.begin(), valid.begin() + static_cast<long>(cut)));
        runSilentBlock(*plugin);
        expectEveryValueInRange(*plugin);
        EXPECT_EQ(parseProjectState(plugin->saveState()).values.size(), size_t{kInputParameterCount});
    }
}

} // namespace
} // namespace hollowtap::formats
