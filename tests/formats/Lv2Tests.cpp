// The LV2 bundle as an LV2 host loads it through lilv: its identity, ports and
// presets, its sound against the VST3 bundle's, and a saved state.
#include <gtest/gtest.h>

#include <lv2/core/lv2.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FactoryPrograms.hpp"
#include "FormatScene.hpp"
#include "Lv2Host.hpp"
#include "ParameterTable.hpp"

namespace hollowtap::formats {
namespace {

using namespace tavelin;

// Saved sessions and presets refer to these: they never change.
constexpr const char* kUri = "urn:tavelin:hollowtap";
// The host's on/off switch: DPF turns the bypass parameter into this port,
// holding 1 - bypass.
constexpr const char* kEnabledSymbol = "lv2_enabled";
// Both the LV2 renders and their VST3 references run in blocks of this length, and the sentinel
// buffer of the undeclared-port test is sized from it.
constexpr uint32_t kBlock = 256;

// One Lv2World is loaded for the whole suite and shared by every test; each test only looks the
// plug-in up again in it.
class Lv2Test : public ::testing::Test {
protected:
    // The world is built once before the first test and deleted after the last, so every plugin
    // pointer taken from it is only valid while the suite runs.
    static void SetUpTestSuite() { sWorld = new Lv2World(HOLLOWTAP_LV2_BUNDLE); }
    static void TearDownTestSuite()
    {
        delete sWorld;
        sWorld = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure here stops the test before its body runs, so no test body works on a
        // null plugin.
        plugin = sWorld->plugin(kUri);
        ASSERT_NE(plugin, nullptr) << "no plug-in " << kUri << " in " << HOLLOWTAP_LV2_BUNDLE;
    }

    // The control a parameter row is reached through.
    static const char* symbolOf(uint32_t index)
    {
        // Every parameter row has one control port, but the bypass row's port is the host's switch
        // under its own symbol; e.g. index kBypass gives "lv2_enabled".
        return index == kBypass ? kEnabledSymbol : kParameterTable[index].symbol;
    }
    // The bypass port holds the inverse of the parameter: bypass 1 is written as 0 and read back
    // as 0; every other value passes through unchanged.
    static float portValueOf(uint32_t index, float value) { return index == kBypass ? 1.0f - value : value; }

    // Ports are found by symbol as a plain string node; the node is freed at once, the port
    // returned belongs to the plugin, and a symbol the plug-in lacks gives null.
    const LilvPort* port(const char* symbol) const
    {
        LilvNode* node = lilv_new_string(sWorld->world(), symbol);
        const LilvPort* found = lilv_plugin_get_port_by_symbol(plugin, node);
        lilv_node_free(node);
        return found;
    }
    // Each query builds a temporary URI node and frees it before returning the answer.
    bool portIs(const LilvPort* p, const char* classUri) const
    {
        LilvNode* node = lilv_new_uri(sWorld->world(), classUri);
        const bool is = lilv_port_is_a(plugin, p, node);
        lilv_node_free(node);
        return is;
    }
    bool portHas(const LilvPort* p, const char* propertyUri) const
    {
        LilvNode* node = lilv_new_uri(sWorld->world(), propertyUri);
        const bool has = lilv_port_has_property(plugin, p, node);
        lilv_node_free(node);
        return has;
    }
    // The unit a port declares: a units: URI, or the symbol of a unit of its own.
    std::string unitOf(const LilvPort* p) const
    {
        // Only the first unit value is looked at; a URI is returned as it is, a unit without a URI
        // is read for its units:symbol and returned as "symbol " plus it, and a port with no unit
        // gives an empty string.
        LilvNode* unitPredicate = lilv_new_uri(sWorld->world(), LV2_UNITS__unit);
        LilvNode* symbolPredicate = lilv_new_uri(sWorld->world(), LV2_UNITS__symbol);
        LilvNodes* units = lilv_port_get_value(plugin, p, unitPredicate);
        std::string out;
        if (units) {
            const LilvNode* unit = lilv_nodes_get_first(units);
            if (lilv_node_is_uri(unit)) {
                out = lilv_node_as_uri(unit);
            } else if (LilvNode* symbol = lilv_world_get(sWorld->world(), unit, symbolPredicate, nullptr)) {
                out = std::string("symbol ") + lilv_node_as_string(symbol);
                lilv_node_free(symbol);
            }
        }
        lilv_nodes_free(units);
        lilv_node_free(symbolPredicate);
        lilv_node_free(unitPredicate);
        return out;
    }

    // The whole scene is fed to the instance in kBlock-frame slices, the same slicing renderVst3
    // is given, so the two renders can be compared bit for bit.
    Rendering render(Lv2Instance& instance, const Scene& scene)
    {
        return renderInBlocks(scene, kBlock,
                              [&](const float* const* in, float* const* outs, uint32_t frames) {
                                  instance.run(in, outs, frames);
                              });
    }

    // Programs count from 0 and preset URIs from 1 with three digits: program 3 gives
    // "urn:tavelin:hollowtap#preset004", which fits the 64-byte buffer.
    static std::string presetUri(uint32_t program)
    {
        char uri[64];
        std::snprintf(uri, sizeof uri, "%s#preset%03u", kUri, program + 1);
        return uri;
    }

    static Lv2World* sWorld;
    const LilvPlugin* plugin = nullptr;
};

Lv2World* Lv2Test::sWorld = nullptr;

TEST_F(Lv2Test, IdentityAndCategoryArePinned)
{
    LilvNode* name = lilv_plugin_get_name(plugin);
    EXPECT_STREQ(lilv_node_as_string(name), "Tavelin Hollowtap");
    lilv_node_free(name);
    LilvNode* author = lilv_plugin_get_author_name(plugin);
    ASSERT_NE(author, nullptr);
    EXPECT_STREQ(lilv_node_as_string(author), "Tavelin");
    lilv_node_free(author);
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))),
                 LV2_CORE__DynamicsPlugin);
    // The trailing slash makes the match a whole folder name in the bundle URI, not just a prefix
    // of one.
    const std::string bundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin));
    EXPECT_NE(bundle.find("/Tavelin-Hollowtap.lv2/"), std::string::npos) << bundle;
    EXPECT_FALSE(lilv_plugin_has_latency(plugin));
}

TEST_F(Lv2Test, AudioPortsAreStereoMainAndFlaggedSidechain)
{
    struct AudioPortRow {
        const char* symbol;
        const char* name;
        bool input;
        bool sidechain;
    };
    const AudioPortRow rows[] = {
        {"lv2_audio_in_1", "Audio Input 1", true, false},
        {"lv2_audio_in_2", "Audio Input 2", true, false},
        {"lv2_audio_in_3", "Sidechain L", true, true},
        {"lv2_audio_in_4", "Sidechain R", true, true},
        {"lv2_audio_out_1", "Audio Output 1", false, false},
        {"lv2_audio_out_2", "Audio Output 2", false, false},
    };
    // Six audio ports plus exactly one control port per parameter row, meters and the bypass
    // switch included; any extra or missing port fails here.
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin), 6u + kParameterCount);
    for (const AudioPortRow& row : rows) {
        SCOPED_TRACE(row.symbol);
        const LilvPort* p = port(row.symbol);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(portIs(p, LV2_CORE__AudioPort));
        EXPECT_TRUE(portIs(p, row.input ? LV2_CORE__InputPort : LV2_CORE__OutputPort));
        LilvNode* name = lilv_port_get_name(plugin, p);
        EXPECT_STREQ(lilv_node_as_string(name), row.name);
        lilv_node_free(name);
        // Only the third and fourth inputs may carry the isSideChain property; the main pair and
        // the outputs must not.
        EXPECT_EQ(portHas(p, LV2_CORE_PREFIX "isSideChain"), row.sidechain);
    }
}

TEST_F(Lv2Test, ControlPortsFollowTheParameterTable)
{
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        const ParameterInfo& row = kParameterTable[i];
        SCOPED_TRACE(row.symbol);
        const LilvPort* p = port(symbolOf(i));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(portIs(p, LV2_CORE__ControlPort));
        // Meter rows are output controls the plug-in writes; every other row is an input the host
        // sets.
        EXPECT_TRUE(portIs(p, isMeterParameter(i) ? LV2_CORE__OutputPort : LV2_CORE__InputPort));

        LilvNode *def, *min, *max;
        lilv_port_get_range(plugin, p, &def, &min, &max);
        // The bypass port is checked only as a toggle defaulting to 1 (enabled); its name and
        // range are not those of its table row, since it holds 1 - bypass.
        if (i == kBypass) {
            EXPECT_TRUE(portHas(p, LV2_CORE__toggled));
            EXPECT_EQ(lilv_node_as_float(def), 1.0f); // enabled
        } else {
            LilvNode* name = lilv_port_get_name(plugin, p);
            EXPECT_STREQ(lilv_node_as_string(name), row.name);
            lilv_node_free(name);
            EXPECT_EQ(lilv_node_as_float(min), row.min);
            EXPECT_EQ(lilv_node_as_float(max), row.max);
            // Meters are outputs: DPF writes no default for them.
            if (!isMeterParameter(i)) {
                EXPECT_EQ(lilv_node_as_float(def), row.def);
            }
            // Only switch parameters are declared integer, so a host steps them instead of
            // sliding.
            EXPECT_EQ(portHas(p, LV2_CORE__integer), isSwitchParameter(i));
        }
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        EXPECT_FALSE(portHas(p, "http://lv2plug.in/ns/ext/port-props#logarithmic"));

        const std::string unit = row.unit;
        // Hz, dB, ms and % must map to the standard units: URIs, no unit text to no unit at all,
        // and any other text u to "symbol " + u, which is what unitOf returns for a unit declared
        // by the plug-in itself.
        const std::string expected = unit == "Hz"   ? LV2_UNITS__hz
                                     : unit == "dB" ? LV2_UNITS__db
                                     : unit == "ms" ? LV2_UNITS__ms
                                     : unit == "%"  ? LV2_UNITS__pc
                                     : unit.empty() ? ""
                                                    : "symbol " + unit;
        EXPECT_EQ(unitOf(p), expected);
    }
}

TEST_F(Lv2Test, PresetsAreTheFactoryProgramsAndSetEveryControl)
{
    // Presets come back in program order, each as a URI and a label, which must match the factory
    // program of the same index.
    const auto presets = sWorld->presets(plugin);
    ASSERT_EQ(presets.size(), kProgramCount);
    for (uint32_t k = 0; k < kProgramCount; ++k) {
        SCOPED_TRACE(kFactoryPrograms[k].name);
        EXPECT_EQ(presets[k].first, presetUri(k));
        EXPECT_EQ(presets[k].second, kFactoryPrograms[k].name);

        // A fresh instance for each program keeps one preset's values from leaking into the next
        // check.
        Lv2Instance instance(*sWorld, plugin, kSampleRate, kBlock);
        ASSERT_TRUE(instance.valid());
        // Start away from the program, so every value must come from the preset.
        for (const auto& [index, value] : storedValues())
            instance.setControl(symbolOf(index), portValueOf(index, value));
        ASSERT_TRUE(instance.applyPreset(presets[k].first));
        // Every input row is compared through portValueOf, so the bypass row is expected inverted
        // on its port.
        for (uint32_t i = 0; i < kInputParameterCount; ++i)
            EXPECT_EQ(instance.control(symbolOf(i)), portValueOf(i, kFactoryPrograms[k].values[i]))
                << kParameterTable[i].symbol;
    }
}

TEST_F(Lv2Test, SoundsAsTheVst3BitForBit)
{
    const Scene scene = makeScene(1.5);
    // Each setting is built as a host would build it: its program's preset first, then its own
    // values on top, then a render compared with the VST3 one at the same block length.
    for (const Setting& setting : comparedSettings()) {
        SCOPED_TRACE(setting.label);
        Lv2Instance instance(*sWorld, plugin, kSampleRate, kBlock);
        ASSERT_TRUE(instance.valid());
        ASSERT_TRUE(instance.applyPreset(presetUri(setting.program)));
        for (const auto& [index, value] : setting.values)
            ASSERT_TRUE(instance.setControl(symbolOf(index), portValueOf(index, value)));

        const Rendering lv2 = render(instance, scene);
        const Rendering vst3 = renderVst3(setting, scene, kBlock);
        expectSameBits(vst3, lv2);
    }
}

TEST_F(Lv2Test, SavedStateBringsBackEveryValueInANewInstance)
{
    const Scene scene = makeScene(0.6);
    Lv2Instance first(*sWorld, plugin, kSampleRate, kBlock);
    ASSERT_TRUE(first.valid());
    for (const auto& [index, value] : storedValues())
        ASSERT_TRUE(first.setControl(symbolOf(index), portValueOf(index, value)));
    const Rendering before = render(first, scene);
    // The state is saved as text under the given URI; an empty string means nothing was saved.
    const std::string saved = first.saveState("urn:tavelin:hollowtap:test-state");
    ASSERT_FALSE(saved.empty());

    // A second, never-configured instance must get every value from the saved text alone.
    Lv2Instance second(*sWorld, plugin, kSampleRate, kBlock);
    ASSERT_TRUE(second.valid());
    ASSERT_TRUE(second.restoreState(saved)) << saved;
    for (const auto& [index, value] : storedValues())
        EXPECT_EQ(second.control(symbolOf(index)), portValueOf(index, value))
            << kParameterTable[index].symbol;

    // The restored instance sounds as the saved one did from its start.
    const Rendering after = render(second, scene);
    // Both renders start from a newly made instance, so equal bits show the restored values sound
    // the same as the values set by hand.
    expectSameBits(before, after);
}

// A host that connects ports the plug-in never declared (a stale index, a
// port of another version) changes nothing: the memory it passed is never
// written, and the plug-in sounds as it did.
TEST_F(Lv2Test, UndeclaredPortIndicesAreIgnored)
{
    const Scene scene = makeScene(0.5);
    Lv2Instance reference(*sWorld, plugin, kSampleRate, kBlock);
    ASSERT_TRUE(reference.valid());
    const Rendering expected = render(reference, scene);

    Lv2Instance instance(*sWorld, plugin, kSampleRate, kBlock);
    ASSERT_TRUE(instance.valid());
    // Indices from the declared count upward name no port; the list spans the first two past the
    // end, a far one and the largest possible.
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // The buffer is filled with a value the plug-in never writes, so any write into it would show
    // after the render.
    std::vector<float> sentinel(4 * kBlock, 1234.5f);
    for (const uint32_t index : {ports, ports + 1, 1000u, UINT32_MAX})
        instance.connectPort(index, sentinel.data());
    const Rendering got = render(instance, scene);
    expectSameBits(expected, got);
    // Every sentinel sample must still hold its fill value once the whole scene has run.
    EXPECT_TRUE(std::all_of(sentinel.begin(), sentinel.end(), [](float v) { return v == 1234.5f; }));
}

// A saved state from another version: symbols this one does not have, a meter
// (an output the host cannot set), values beyond their ranges. The host skips
// what the plug-in lacks, the plug-in limits the rest, and it sounds as the
// VST3 with the limited values.
TEST_F(Lv2Test, StateWithUnknownKeysAndValuesOutOfRangeSoundsAsTheVst3)
{
    // In this state "no_such_control" is unknown, "in_peak" is a meter, and depth 99 and monitor 7
    // lie beyond their ranges; mix and threshold are ordinary values.
    const std::string state = R"(@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
<urn:tavelin:hollowtap:older-state>
    a pset:Preset ;
    lv2:appliesTo <urn:tavelin:hollowtap> ;
    lv2:port [ lv2:symbol "no_such_control" ; pset:value 5.0 ] ,
        [ lv2:symbol "mix" ; pset:value 50.0 ] ,
        [ lv2:symbol "in_peak" ; pset:value 12.0 ] ,
        [ lv2:symbol "depth" ; pset:value 99.0 ] ,
        [ lv2:symbol "threshold" ; pset:value -45.0 ] ,
        [ lv2:symbol "monitor" ; pset:value 7.0 ] .
)";
    Lv2Instance instance(*sWorld, plugin, kSampleRate, kBlock);
    ASSERT_TRUE(instance.valid());
    ASSERT_TRUE(instance.restoreState(state));

    const Scene scene = makeScene(1.5);
    const Rendering lv2 = render(instance, scene);
    // The expected sound is the VST3 with mix and threshold as given, depth limited to 18 and
    // monitor to 2; the unknown symbol and the meter leave no trace.
    const Setting limited{
        "limited", 0, {{kMix, 50.0f}, {kDepth, 18.0f}, {kThreshold, -45.0f}, {kMonitor, 2.0f}}};
    expectSameBits(renderVst3(limited, scene, kBlock), lv2);
}

// +36 dB on every input with +24 dB of detector gain: the detector peaks near
// +60 dB, far above the meters' +24 dB. After every block each meter port
// holds a value within the range it declares, the peaks pinned at the top, as
// the VST3 host sees them.
TEST_F(Lv2Test, MetersStayWithinTheirDeclaredRanges)
{
    Lv2Instance instance(*sWorld, plugin, kSampleRate, kBlock);
    ASSERT_TRUE(instance.valid());
    // Detector gain is raised so the loud input drives the detector far past the meters' top.
    ASSERT_TRUE(instance.setControl("key_gain", 24.0f));
    // One block of the loud sine is fed to all four inputs on every run.
    const std::vector<float> loud = overloadSine(kBlock);
    std::vector<float> left(kBlock), right(kBlock);
    const float* in[4] = {loud.data(), loud.data(), loud.data(), loud.data()};
    float* out[2] = {left.data(), right.data()};
    // Ranges are checked after each of the eight blocks, not only at the end, from in_peak to the
    // last row.
    for (int block = 0; block < 8; ++block) {
        instance.run(in, out, kBlock);
        for (uint32_t i = kInPeak; i < kParameterCount; ++i) {
            const float v = instance.control(kParameterTable[i].symbol);
            EXPECT_TRUE(v >= kParameterTable[i].min && v <= kParameterTable[i].max)
                << kParameterTable[i].symbol << " holds " << v;
        }
    }
    // Both peak meters must sit exactly at their top, not merely somewhere within the range.
    EXPECT_EQ(instance.control("in_peak"), 24.0f);
    EXPECT_EQ(instance.control("key_peak"), 24.0f);
}

} // namespace
} // namespace hollowtap::formats
