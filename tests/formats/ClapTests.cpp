// The CLAP plug-in through our own small CLAP host: its identity, ports and
// parameters, its sound against the VST3 bundle's, and its saved state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ClapFixture.hpp"
#include "FactoryPrograms.hpp"
#include "ParameterTable.hpp"

namespace hollowtap::formats {
namespace {

using namespace tavelin;

TEST_F(ClapTest, IdentityIsPinned)
{
    const clap_plugin_factory_t* factory = module->factory();
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    const clap_plugin_descriptor_t& d = plugin->descriptor();
    // Hosts key saved projects by the ID: it never changes.
    EXPECT_STREQ(d.id, "com.tavelin.hollowtap");
    EXPECT_STREQ(d.name, "Tavelin Hollowtap");
    EXPECT_STREQ(d.vendor, "Tavelin");
    EXPECT_STREQ(d.version, "0.1.1");
    std::vector<std::string> features;
    for (const char* const* f = d.features; *f != nullptr; ++f)
        features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "compressor", "equalizer", "stereo"}));
}

TEST_F(ClapTest, AudioPortsAreMainStereoAndSidechainStereo)
{
    const clap_plugin_audio_ports_t* ports = plugin->audioPorts();
    const clap_plugin_t* p = plugin->plugin();
    ASSERT_EQ(ports->count(p, true), 2u);
    ASSERT_EQ(ports->count(p, false), 1u);

    struct PortRow {
        bool input;
        uint32_t index;
        const char* name;
        bool main;
    };
    const PortRow rows[] = {
        {true, 0, "Audio Input", true},
        {true, 1, "Sidechain L", false},
        {false, 0, "Audio Output", true},
    };
    for (const PortRow& row : rows) {
        SCOPED_TRACE(row.name);
        clap_audio_port_info_t info{};
        ASSERT_TRUE(ports->get(p, row.index, row.input, &info));
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0, row.main);
        EXPECT_EQ(info.channel_count, 2u);
        ASSERT_NE(info.port_type, nullptr);
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
    }
}

TEST_F(ClapTest, ParametersFollowTheTableWithTheirTexts)
{
    const clap_plugin_params_t* params = plugin->params();
    ASSERT_EQ(params->count(plugin->plugin()), kParameterCount);
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        const ParameterInfo& row = kParameterTable[i];
        SCOPED_TRACE(row.symbol);
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(plugin->plugin(), i, &info));
        // Projects store values by ID: the parameter index, for ever.
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.min_value, row.min);
        EXPECT_EQ(info.max_value, row.max);
        EXPECT_EQ(info.default_value, row.def);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_READONLY) != 0, isMeterParameter(i));
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, !isMeterParameter(i));
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, isSwitchParameter(i));
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, i == kBypass);
        EXPECT_EQ(plugin->value(i), row.def);
    }

    // As the VST3 shows them: switches as whole numbers, the rest (bypass too)
    // with six decimals and no unit.
    struct TextRow {
        uint32_t index;
        double value;
        const char* text;
    };
    const TextRow texts[] = {
        {kFrequency, 80.0, "80.000000"},
        {kThreshold, -28.0, "-28.000000"},
        {kMix, 37.5, "37.500000"},
        {kMonitor, 2.0, "2"},
        {kSource, 1.0, "1"},
        {kBypass, 1.0, "1.000000"},
    };
    for (const TextRow& row : texts)
        EXPECT_EQ(plugin->valueText(row.index, row.value), row.text) << kParameterTable[row.index].symbol;
}

TEST_F(ClapTest, SoundsAsTheVst3BitForBit)
{
    const Scene scene = makeScene(1.5);
    for (const Setting& setting : comparedSettings()) {
        SCOPED_TRACE(setting.label);
        auto instance = newInstance();
        ASSERT_TRUE(instance && instance->activate(kSampleRate, kBlock));
        // A DAW's automation lane at the start: the program's values, then the
        // setting's own, all with the first block.
        for (uint32_t i = 0; i < kInputParameterCount; ++i)
            instance->queueValue(i, kFactoryPrograms[setting.program].values[i]);
        for (const auto& [index, value] : setting.values)
            instance->queueValue(index, value);

        const Rendering clap = render(*instance, scene);
        const Rendering vst3 = renderVst3(setting, scene, kBlock);
        expectSameBits(vst3, clap);
    }
}

TEST_F(ClapTest, SavedStateBringsBackEveryValueInANewInstance)
{
    const Scene scene = makeScene(0.6);
    ASSERT_TRUE(plugin->activate(kSampleRate, kBlock));
    for (const auto& [index, value] : storedValues())
        plugin->queueValue(index, value);
    const Rendering before = render(*plugin, scene);
    const std::vector<char> saved = plugin->saveState();
    ASSERT_FALSE(saved.empty());

    // As a DAW opens a project: a new instance, running, then the saved state.
    auto second = newInstance();
    ASSERT_TRUE(second && second->activate(kSampleRate, kBlock));
    ASSERT_TRUE(second->loadState(saved)) << std::string(saved.begin(), saved.end());
    for (const auto& [index, value] : storedValues())
        EXPECT_EQ(second->value(index), value) << kParameterTable[index].symbol;

    const Rendering after = render(*second, scene);
    expectSameBits(before, after);
}

} // namespace
} // namespace hollowtap::formats
