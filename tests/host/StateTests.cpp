#include "HostFixture.hpp"
#include "ProjectState.hpp"

#include "FactoryPrograms.hpp"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace hollowtap::host::test {
namespace {

class StateTest : public HostTest {
protected:
    // One block so queued host values reach the processor.
    void runBlock()
    {
        if (!plugin->started())
            startAt(48000.0, 32);
        std::vector<float> silence(32, 0.0f), outL(32), outR(32);
        const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
        float* out[2] = {outL.data(), outR.data()};
        ASSERT_EQ(plugin->process(in, out, 32), kResultOk);
    }

    ProjectState saved()
    {
        runBlock();
        return parseProjectState(plugin->saveState());
    }

    // Every control on the processor, from its saved state.
    void expectProcessorValues(const float (&values)[tavelin::kInputParameterCount])
    {
        const ProjectState state = saved();
        for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i) {
            const char* symbol = tavelin::kParameterTable[i].symbol;
            SCOPED_TRACE(symbol);
            ASSERT_NE(state.find(symbol), nullptr);
            EXPECT_NEAR(std::atof(state.find(symbol)->c_str()), values[i], 1e-4);
        }
    }
};

TEST_F(StateTest, HoldsTheProgramAndEveryControlBySymbol)
{
    plugin->setPlain(idOf(tavelin::kMonitor), 2.0);
    plugin->setPlain(idOf(tavelin::kMix), 37.5);
    plugin->setPlain(idOf(tavelin::kWidth), 1.6);
    const ProjectState state = saved();

    EXPECT_EQ(state.program, "0");
    ASSERT_EQ(state.values.size(), static_cast<size_t>(tavelin::kInputParameterCount));
    for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i)
        EXPECT_EQ(state.values[i].first, tavelin::kParameterTable[i].symbol);

    struct Case {
        const char* symbol;
        const char* text;
    };
    // Integer switches as whole numbers; everything else, bypass included, "%.12g".
    const Case cases[] = {
        {"frequency", "80"}, {"width", "1.60000002384"}, {"threshold", "-28"}, {"monitor", "2"},
        {"mix", "37.5"},     {"key_filter", "1"},        {"bypass", "0"},      {"attack", "2"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(state.find(c.symbol), nullptr) << c.symbol;
        EXPECT_EQ(*state.find(c.symbol), c.text) << c.symbol;
    }
    const std::vector<char> bytes = plugin->saveState();
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[bytes.size() - 2], '\xfe');
}

TEST_F(StateTest, RestoreLoadsTheProgramThenTheStoredValues)
{
    plugin->handler().restartFlags.clear();
    ASSERT_EQ(plugin->loadState(writeProjectState("2", {{"threshold", "-40"}})), kResultOk);
    float expected[tavelin::kInputParameterCount];
    std::copy(std::begin(tavelin::kFactoryPrograms[2].values), std::end(tavelin::kFactoryPrograms[2].values),
              expected);
    expected[tavelin::kThreshold] = -40.0f;
    expectProcessorValues(expected);
    // DPF's controller takes over the stored values only; real projects store all 19.
    EXPECT_NEAR(plugin->controllerPlain(idOf(tavelin::kThreshold)), -40.0, 1e-4);
    EXPECT_EQ(saved().program, "2");
    plugin->idle(); // the host's next refresh brings the request to re-read
    ASSERT_FALSE(plugin->handler().restartFlags.empty());
    EXPECT_TRUE(plugin->handler().restartFlags.back() & kParamValuesChanged);
}

TEST_F(StateTest, SavedProjectRestoresInAFreshInstance)
{
    plugin->setPlain(idOf(tavelin::kMonitor), 2.0);
    plugin->setPlain(idOf(tavelin::kMix), 37.5);
    plugin->setPlain(idOf(tavelin::kFrequency), 1234.5);
    plugin->setPlain(idOf(tavelin::kLink), 0.0);
    runBlock();
    const std::vector<char> project = plugin->saveState();

    std::string error;
    auto other = PluginInstance::create(module, error);
    ASSERT_TRUE(other) << error;
    ASSERT_EQ(other->loadState(project), kResultOk);
    EXPECT_EQ(other->saveState(), project);
    EXPECT_DOUBLE_EQ(other->controllerPlain(idOf(tavelin::kMonitor)), 2.0);
    EXPECT_NEAR(other->controllerPlain(idOf(tavelin::kMix)), 37.5, 1e-4);
    EXPECT_NEAR(other->controllerPlain(idOf(tavelin::kFrequency)), 1234.5, 1e-3);
}

TEST_F(StateTest, UnknownSymbolsAndOutOfRangeValuesAreHarmless)
{
    ASSERT_EQ(plugin->loadState(writeProjectState("0", {{"no_such_control", "5"},
                                                        {"mix", "50"},
                                                        {"in_peak", "12"},
                                                        {"depth", "99"},
                                                        {"monitor", "7"},
                                                        {"threshold", "nan"}})),
              kResultOk);
    float expected[tavelin::kInputParameterCount];
    std::copy(std::begin(tavelin::kFactoryPrograms[0].values), std::end(tavelin::kFactoryPrograms[0].values),
              expected);
    expected[tavelin::kMix] = 50.0f;
    expected[tavelin::kDepth] = 18.0f;  // limited to its range
    expected[tavelin::kMonitor] = 2.0f; // limited to its range
    expectProcessorValues(expected);    // NaN leaves threshold at -28
    EXPECT_NEAR(plugin->controllerPlain(idOf(tavelin::kMix)), 50.0, 1e-4);
    EXPECT_NEAR(plugin->controllerPlain(idOf(tavelin::kDepth)), 18.0, 1e-4);
    EXPECT_NEAR(plugin->controllerPlain(idOf(tavelin::kMonitor)), 2.0, 1e-4);
}

TEST_F(StateTest, GarbageChangesNothingAndBreaksNothing)
{
    plugin->setPlain(idOf(tavelin::kMix), 42.0);
    runBlock();
    const std::vector<char> before = plugin->saveState();

    const std::vector<std::vector<char>> garbage = garbageStates();
    for (size_t i = 0; i < garbage.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "blob " << i << " of " << garbage[i].size() << " bytes");
        plugin->loadState(garbage[i]);
        EXPECT_EQ(plugin->saveState(), before);
        runBlock();
        EXPECT_NEAR(plugin->controllerPlain(idOf(tavelin::kMix)), 42.0, 1e-4);
    }
}

// A project cut short restores the pairs it holds in full and stops there; the
// instance keeps working with valid values.
TEST_F(StateTest, TruncatedStateKeepsTheInstanceSound)
{
    const std::vector<char> valid = writeProjectState("3", {{"mix", "10"}, {"threshold", "-50"}});
    for (size_t cut = 1; cut < valid.size(); cut += 7) {
        SCOPED_TRACE(cut);
        plugin->loadState(std::vector<char>(valid.begin(), valid.begin() + static_cast<long>(cut)));
        const ProjectState state = saved();
        ASSERT_EQ(state.values.size(), static_cast<size_t>(tavelin::kInputParameterCount));
        for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i) {
            const double value = std::atof(state.values[i].second.c_str());
            EXPECT_GE(value, tavelin::kParameterTable[i].min);
            EXPECT_LE(value, tavelin::kParameterTable[i].max);
        }
    }
}

// Whatever a project holds, the controller shows what the processor took: the
// host reads its values from the controller and passes them on.
TEST_F(StateTest, ControllerShowsWhatTheProcessorTookFromAProject)
{
    struct Case {
        uint32_t index;
        const char* text;
        float expected; // program 0 leaves attack at 2 ms and release at 140 ms
    };
    const Case cases[] = {
        {tavelin::kAttack, "nan", 2.0f},     {tavelin::kAttack, "-nan", 2.0f},
        {tavelin::kAttack, "inf", 2.0f},     {tavelin::kAttack, "1e39", 2.0f},
        {tavelin::kAttack, "-1e39", 2.0f},   {tavelin::kRelease, "1e30", 1500.0f},
        {tavelin::kRelease, "-1e30", 10.0f}, {tavelin::kFrequency, "5", 30.0f},
    };
    for (const Case& c : cases) {
        const char* symbol = tavelin::kParameterTable[c.index].symbol;
        SCOPED_TRACE(::testing::Message() << symbol << "=" << c.text);
        ASSERT_EQ(plugin->loadState(writeProjectState("0", {{symbol, c.text}})), kResultOk);
        plugin->idle(); // the host re-reads and passes the values on, as after any restore
        const ProjectState state = saved();
        ASSERT_NE(state.find(symbol), nullptr);
        EXPECT_FLOAT_EQ(static_cast<float>(std::atof(state.find(symbol)->c_str())), c.expected);
        const double normalized = plugin->controllerValue(idOf(c.index));
        ASSERT_TRUE(normalized >= 0.0 && normalized <= 1.0) << normalized;
        EXPECT_NEAR(plugin->controllerPlain(idOf(c.index)), c.expected, 1e-3);
    }
}

// A project that names only its program (as one written by a version with fewer
// parameters may): the program's values everywhere, and the host sees that program.
TEST_F(StateTest, ProgramNamedAloneReachesTheController)
{
    plugin->setPlain(idOf(tavelin::kFrequency), 5000.0);
    plugin->setPlain(idOf(tavelin::kMonitor), 2.0);
    runBlock();
    ASSERT_EQ(plugin->loadState(writeProjectState("3", {})), kResultOk);
    expectProcessorValues(tavelin::kFactoryPrograms[3].values);
    for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i)
        EXPECT_NEAR(plugin->controllerPlain(idOf(i)), tavelin::kFactoryPrograms[3].values[i], 1e-3)
            << tavelin::kParameterTable[i].symbol;
    EXPECT_DOUBLE_EQ(plugin->controllerPlain(plugin->programParameterId()), 3.0);
}

// A program the plug-in does not have is ignored: the current one stays, and the
// values stored after it still load.
TEST_F(StateTest, ProgramOutsideTheListIsIgnored)
{
    for (const char* program : {"6", "-1", "1000"}) {
        SCOPED_TRACE(program);
        ASSERT_EQ(plugin->loadState(writeProjectState("2", {})), kResultOk);
        ASSERT_EQ(plugin->loadState(writeProjectState(program, {{"mix", "50"}})), kResultOk);
        const ProjectState state = saved();
        EXPECT_EQ(state.program, "2");
        ASSERT_NE(state.find("mix"), nullptr);
        EXPECT_EQ(*state.find("mix"), "50");
        EXPECT_EQ(*state.find("frequency"), "1800"); // still program 2's
        EXPECT_DOUBLE_EQ(plugin->controllerPlain(plugin->programParameterId()), 2.0);
        EXPECT_NEAR(plugin->controllerPlain(idOf(tavelin::kMix)), 50.0, 1e-3);
    }
}

} // namespace
} // namespace hollowtap::host::test
