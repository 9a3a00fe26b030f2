#include "HostFixture.hpp"
#include "ProjectState.hpp"

#include "pluginterfaces/base/ustring.h"

#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace hollowtap::host::test {
namespace {

using ParameterTest = HostTest;

constexpr int32 kAutomate = ParameterInfo::kCanAutomate;
constexpr int32 kMeter = ParameterInfo::kIsReadOnly;
constexpr int32 kBypassFlags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;

struct ExpectedParameter {
    ParamID id;
    const char* title;
    const char* units;
    int32 flags;
    int32 steps;
    float min, max, def;
};

// What a host reads for each of the plug-in's own parameters.
const ExpectedParameter kExpected[] = {
    {3, "Frecuencia", "Hz", kAutomate, 0, 30, 12000, 80},
    {4, "Anchura", "oct", kAutomate, 0, 0.3f, 4, 2.5f},
    {5, "Umbral", "dB", kAutomate, 0, -60, 0, -28},
    {6, "Ratio", ":1", kAutomate, 0, 1, 12, 4},
    {7, "Reduccion maxima", "dB", kAutomate, 0, 0, 18, 6},
    {8, "Ataque", "ms", kAutomate, 0, 0.3f, 100, 2},
    {9, "Mantener", "ms", kAutomate, 0, 0, 250, 25},
    {10, "Recuperacion", "ms", kAutomate, 0, 10, 1500, 140},
    {11, "Detector frecuencia", "Hz", kAutomate, 0, 30, 12000, 80},
    {12, "Detector anchura", "oct", kAutomate, 0, 0.3f, 4, 2.5f},
    {13, "Fuente", "", kAutomate, 1, 0, 1, 0},
    {14, "Filtrar detector", "", kAutomate, 1, 0, 1, 1},
    {15, "Alcance", "", kAutomate, 1, 0, 1, 0},
    {16, "Escucha", "", kAutomate, 2, 0, 2, 0},
    {17, "Original / efecto", "%", kAutomate, 0, 0, 100, 100},
    {18, "Salida", "dB", kAutomate, 0, -18, 6, 0},
    {19, "Bypass", "", kBypassFlags, 1, 0, 1, 0},
    {20, "Ganancia detector", "dB", kAutomate, 0, -24, 24, 0},
    {21, "Vincular detector", "", kAutomate, 1, 0, 1, 1},
    {22, "Entrada pico", "dB", kMeter, 0, -90, 24, -90},
    {23, "Salida pico", "dB", kMeter, 0, -90, 24, -90},
    {24, "Sidechain pico", "dB", kMeter, 0, -90, 24, -90},
    {25, "Reduccion", "dB", kMeter, 0, 0, 18, 0},
};

TEST_F(ParameterTest, HostSeesTwentySixParameters)
{
    const std::vector<ParameterInfo> infos = plugin->parameterInfos();
    ASSERT_EQ(plugin->parameterCount(), 26);
    ASSERT_EQ(infos.size(), 26u);
    for (ParamID id = 0; id < 26; ++id)
        EXPECT_EQ(infos[id].id, id);

    // DPF's own: buffer size and sample rate, hidden and read-only.
    for (ParamID id : {0u, 1u}) {
        EXPECT_TRUE(infos[id].flags & ParameterInfo::kIsReadOnly) << id;
        EXPECT_TRUE(infos[id].flags & ParameterInfo::kIsHidden) << id;
    }
    EXPECT_EQ(ascii(infos[0].title), "Buffer Size");
    EXPECT_EQ(ascii(infos[1].title), "Sample Rate");
}

TEST_F(ParameterTest, EachParameterAsTheHostReadsIt)
{
    for (const ExpectedParameter& expected : kExpected) {
        SCOPED_TRACE(expected.title);
        ParameterInfo info{};
        ASSERT_TRUE(plugin->parameterInfo(expected.id, info));
        EXPECT_EQ(ascii(info.title), expected.title);
        EXPECT_EQ(ascii(info.shortTitle), "");
        EXPECT_EQ(ascii(info.units), expected.units);
        EXPECT_EQ(info.flags, expected.flags);
        EXPECT_EQ(info.stepCount, expected.steps);
        const float defaultNormalized = (expected.def - expected.min) / (expected.max - expected.min);
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, static_cast<double>(defaultNormalized));
        EXPECT_NEAR(plugin->controllerValue(expected.id), static_cast<double>(defaultNormalized), 1e-7);
        // Linear over the range, limited at both ends.
        EXPECT_FLOAT_EQ(static_cast<float>(plugin->plainFromNormalized(expected.id, 0.0)), expected.min);
        EXPECT_FLOAT_EQ(static_cast<float>(plugin->plainFromNormalized(expected.id, 1.0)), expected.max);
        EXPECT_DOUBLE_EQ(plugin->normalizedFromPlain(expected.id, expected.min - 1000.0), 0.0);
        EXPECT_DOUBLE_EQ(plugin->normalizedFromPlain(expected.id, expected.max + 1000.0), 1.0);
    }
    ParameterInfo info{};
    plugin->parameterInfo(idOf(tavelin::kOutput), info);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.75);
    plugin->parameterInfo(idOf(tavelin::kKeyGain), info);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.5);
}

TEST_F(ParameterTest, ContinuousValuesMapLinearly)
{
    struct Case {
        uint32_t index;
        double normalized;
        double plain;
    };
    const Case cases[] = {
        {tavelin::kFrequency, 0.5, 6015.0}, {tavelin::kThreshold, 0.25, -45.0},
        {tavelin::kMix, 0.375, 37.5},       {tavelin::kOutput, 0.75, 0.0},
        {tavelin::kKeyGain, 0.0, -24.0},    {tavelin::kRelease, 1.0, 1500.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tavelin::kParameterTable[c.index].symbol);
        EXPECT_NEAR(plugin->plainFromNormalized(idOf(c.index), c.normalized), c.plain, 1e-3);
        EXPECT_NEAR(plugin->normalizedFromPlain(idOf(c.index), c.plain), c.normalized, 1e-7);
    }
}

// Snapping of switch values as the host sets them, seen in the value text, on
// the controller, and in the processor's stored value (its project state).
TEST_F(ParameterTest, SwitchValuesSnapOnTheWayIn)
{
    struct Case {
        uint32_t index;
        double normalized;
        const char* text;
        const char* stored;
    };
    const Case cases[] = {
        {tavelin::kMonitor, 0.3, "1", "1"},  // 0.6 rounds to 1
        {tavelin::kMonitor, 0.25, "1", "1"}, // 0.5 rounds away from zero
        {tavelin::kMonitor, 0.2, "0", "0"},  // 0.4 rounds to 0
        {tavelin::kMonitor, 0.8, "2", "2"},
        {tavelin::kBypass, 0.5, "0.000000", "0"}, // the middle is not above the middle
        {tavelin::kBypass, 0.500001, "1.000000", "1"},
        {tavelin::kSource, 0.49, "0", "0"},
        {tavelin::kSource, 0.5, "1", "1"},
    };
    startAt(48000.0, 64);
    std::vector<float> silence(64, 0.0f), outL(64), outR(64);
    const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (const Case& c : cases) {
        const char* symbol = tavelin::kParameterTable[c.index].symbol;
        SCOPED_TRACE(::testing::Message() << symbol << " " << c.normalized);
        // From a different value each time, so nothing is dropped as unchanged.
        plugin->setNormalized(idOf(c.index), c.normalized >= 0.5 ? 0.0 : 1.0);
        plugin->process(in, out, 64);
        EXPECT_EQ(plugin->valueText(idOf(c.index), c.normalized), c.text);
        plugin->setNormalized(idOf(c.index), c.normalized);
        plugin->process(in, out, 64);
        const double plain = std::atof(c.stored);
        EXPECT_DOUBLE_EQ(plugin->controllerPlain(idOf(c.index)), plain);
        const ProjectState state = parseProjectState(plugin->saveState());
        ASSERT_NE(state.find(symbol), nullptr);
        EXPECT_EQ(*state.find(symbol), c.stored);
    }
}

TEST_F(ParameterTest, ValueTextsWithoutUnits)
{
    EXPECT_EQ(
        plugin->valueText(idOf(tavelin::kFrequency), plugin->controllerValue(idOf(tavelin::kFrequency))),
        "80.000000");
    EXPECT_EQ(plugin->valueText(idOf(tavelin::kSource), 0.0), "0");
    EXPECT_EQ(plugin->valueText(idOf(tavelin::kMonitor), 1.0), "2");
    EXPECT_EQ(plugin->valueText(idOf(tavelin::kOutput), 0.75), "0.000000");
    EXPECT_EQ(plugin->valueText(idOf(tavelin::kThreshold), 0.5), "-30.000000");
    EXPECT_EQ(plugin->valueText(idOf(tavelin::kBypass), 1.0), "1.000000");
}

// A value within 1e-7 (normalised) of the last one is dropped on its way to the
// processor; mix near 1 % is fine-grained enough in single precision to tell.
TEST_F(ParameterTest, ProcessorDropsValuesThatChangeNothing)
{
    startAt(48000.0, 64);
    std::vector<float> silence(64, 0.0f), outL(64), outR(64);
    const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
    float* out[2] = {outL.data(), outR.data()};
    const ParamID mix = idOf(tavelin::kMix);
    auto storedMix = [&] {
        plugin->process(in, out, 64);
        return std::atof(parseProjectState(plugin->saveState()).find("mix")->c_str());
    };

    plugin->queueForProcessor(mix, 0.01);
    EXPECT_DOUBLE_EQ(storedMix(), 1.0);
    plugin->queueForProcessor(mix, 0.01 + 5e-8);
    EXPECT_DOUBLE_EQ(storedMix(), 1.0);
    plugin->queueForProcessor(mix, 0.01 + 5e-7);
    EXPECT_NEAR(storedMix(), 1.00005, 1e-6);
}

TEST_F(ParameterTest, HostCannotWriteTheMeters)
{
    startAt(48000.0, 64);
    std::vector<float> silence(64, 0.0f), outL(64), outR(64);
    const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (uint32_t index = tavelin::kInPeak; index < tavelin::kParameterCount; ++index)
        plugin->queueForProcessor(idOf(index), 0.7);
    EXPECT_EQ(plugin->process(in, out, 64), kResultOk);
    // Silence reads as each meter's floor, not the written 0.7.
    for (uint32_t index = tavelin::kInPeak; index < tavelin::kParameterCount; ++index)
        EXPECT_LT(plugin->lastOutputValue(idOf(index)), 0.01) << index;
    // And the meters are not part of a project.
    const ProjectState state = parseProjectState(plugin->saveState());
    for (uint32_t index = tavelin::kInPeak; index < tavelin::kParameterCount; ++index)
        EXPECT_EQ(state.find(tavelin::kParameterTable[index].symbol), nullptr);
}


// What the editor does through IComponentHandler reaches the processor with
// the next block, and the host keeps the gesture in order.
TEST_F(ParameterTest, EditorGesturesReachTheProcessor)
{
    startAt(48000.0, 64);
    ComponentHandler& handler = plugin->handler();
    const ParamID mix = idOf(tavelin::kMix);
    handler.beginEdit(mix);
    handler.performEdit(mix, 0.25);
    handler.performEdit(mix, 0.5);
    handler.endEdit(mix);
    ASSERT_EQ(handler.edits.size(), 4u);
    EXPECT_EQ(handler.edits[0].kind, EditEvent::Kind::Begin);
    EXPECT_EQ(handler.edits[2].kind, EditEvent::Kind::Perform);
    EXPECT_DOUBLE_EQ(handler.edits[2].value, 0.5);
    EXPECT_EQ(handler.edits[3].kind, EditEvent::Kind::End);

    std::vector<float> silence(64, 0.0f), outL(64), outR(64);
    const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
    float* out[2] = {outL.data(), outR.data()};
    plugin->process(in, out, 64);
    EXPECT_EQ(*parseProjectState(plugin->saveState()).find("mix"), "50");
}


// A NaN point from the host holds no value: each switch keeps the one it has.
TEST_F(ParameterTest, NanPointsLeaveEverySwitchAsItWas)
{
    startAt(48000.0, 64);
    for (uint32_t index = 0; index < tavelin::kInputParameterCount; ++index) {
        if (!tavelin::isSwitchParameter(index))
            continue;
        const tavelin::ParameterInfo& row = tavelin::kParameterTable[index];
        SCOPED_TRACE(row.symbol);
        // Away from the minimum, where a NaN made into a number would land.
        plugin->queueForProcessor(idOf(index), 1.0);
        runSilentBlock(64);
        plugin->queueForProcessor(idOf(index), std::numeric_limits<double>::quiet_NaN());
        runSilentBlock(64);
        const ProjectState state = parseProjectState(plugin->saveState());
        ASSERT_NE(state.find(row.symbol), nullptr);
        EXPECT_EQ(std::atof(state.find(row.symbol)->c_str()), row.max);
    }
}

// Every switch reads as its bare number in the host, as DPF prints it: whole
// numbers for the integer switches, six decimals for bypass.
TEST_F(ParameterTest, SwitchTextsAtEachEnd)
{
    struct Case {
        uint32_t index;
        const char* atMin;
        const char* atMax;
    };
    const Case cases[] = {
        {tavelin::kSource, "0", "1"},
        {tavelin::kKeyFilter, "0", "1"},
        {tavelin::kMode, "0", "1"},
        {tavelin::kMonitor, "0", "2"},
        {tavelin::kBypass, "0.000000", "1.000000"},
        {tavelin::kLink, "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tavelin::kParameterTable[c.index].symbol);
        EXPECT_EQ(plugin->valueText(idOf(c.index), 0.0), c.atMin);
        EXPECT_EQ(plugin->valueText(idOf(c.index), 1.0), c.atMax);
    }
}

// Texts typed into the host's own parameter fields, read as DPF reads them:
// whole numbers for the integer switches, numbers for the rest, program names
// for the program, nothing else.
TEST_F(ParameterTest, ValuesFromTypedTexts)
{
    struct Case {
        ParamID id;
        const char* text;
        double normalized;
    };
    const Case cases[] = {
        {idOf(tavelin::kFrequency), "6015", 0.5},
        {idOf(tavelin::kThreshold), "-45", 0.25},
        {idOf(tavelin::kMix), "37.5", 0.375},
        {idOf(tavelin::kFrequency), "99999", 1.0}, // limited to the range
        {idOf(tavelin::kFrequency), "Hz", 0.0},    // no number: the minimum
        {idOf(tavelin::kSource), "1", 1.0},
        {idOf(tavelin::kMonitor), "1", 0.5},
        {idOf(tavelin::kMonitor), "1.9", 0.5}, // integer switches read the whole part
        {idOf(tavelin::kBypass), "1.000000", 1.0},
        {2, "04 - Bombeo de banda completa", 0.6},
        {2, "06 - Inicio neutro", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " " << c.text);
        String128 text{};
        Steinberg::UString(text, 128).fromAscii(c.text);
        ParamValue normalized = -1.0;
        ASSERT_EQ(plugin->controller()->getParamValueByString(c.id, text, normalized), kResultOk);
        EXPECT_NEAR(normalized, c.normalized, 1e-6);
    }
    String128 unknown{};
    Steinberg::UString(unknown, 128).fromAscii("07 - No existe");
    ParamValue normalized = -1.0;
    EXPECT_NE(plugin->controller()->getParamValueByString(2, unknown, normalized), kResultOk);
}

} // namespace
} // namespace hollowtap::host::test
