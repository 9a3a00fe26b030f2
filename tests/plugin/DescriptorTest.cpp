// What DPF reads from the plug-in when it builds its host-facing description.
#include <string>

#include "PluginFixture.hpp"

namespace tavelin::test {
namespace {

using Descriptor = PluginFixture;

TEST_F(Descriptor, Identity)
{
    EXPECT_STREQ(exporter->getName(), "Tavelin Hollowtap");
    EXPECT_STREQ(exporter->getLabel(), "TavelinHollowtap");
    EXPECT_STREQ(exporter->getMaker(), "Tavelin");
    EXPECT_STREQ(exporter->getHomePage(), "");
    EXPECT_STREQ(exporter->getDescription(),
                 "Tavelin Hollowtap: frequency-selective sidechain ducking, stereo-linked detection and "
                 "difference monitoring. 0.1.0 beta.");
    EXPECT_EQ(exporter->getVersion(), 257u);
    EXPECT_EQ(exporter->getUniqueId(), d_cconst('T', 'v', 'h', 'w'));
}

struct PortCase {
    bool input;
    uint32_t index;
    const char* name;
    const char* symbol;
    uint32_t hints;
    uint32_t group;
};

TEST_F(Descriptor, AudioPorts)
{
    const PortCase ports[] = {
        {true, 0, "Audio Input 1", "audio_in_1", 0, DISTRHO::kPortGroupStereo},
        {true, 1, "Audio Input 2", "audio_in_2", 0, DISTRHO::kPortGroupStereo},
        {true, 2, "Sidechain L", "audio_in_3", DISTRHO::kAudioPortIsSidechain, DISTRHO::kPortGroupNone},
        {true, 3, "Sidechain R", "audio_in_4", DISTRHO::kAudioPortIsSidechain, DISTRHO::kPortGroupNone},
        {false, 0, "Audio Output 1", "audio_out_1", 0, DISTRHO::kPortGroupStereo},
        {false, 1, "Audio Output 2", "audio_out_2", 0, DISTRHO::kPortGroupStereo},
    };
    for (const PortCase& c : ports) {
        const DISTRHO::AudioPort& port = exporter->getAudioPort(c.input, c.index);
        EXPECT_STREQ(port.name.buffer(), c.name);
        EXPECT_STREQ(port.symbol.buffer(), c.symbol);
        EXPECT_EQ(port.hints, c.hints) << c.name;
        EXPECT_EQ(port.groupId, c.group) << c.name;
    }
}

TEST_F(Descriptor, ParametersCarryTheTableAndTheirHints)
{
    using namespace DISTRHO;
    ASSERT_EQ(exporter->getParameterCount(), 23u);
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        const ParameterInfo& param = kParameterTable[i];
        SCOPED_TRACE(param.symbol);
        EXPECT_STREQ(exporter->getParameterName(i).buffer(), param.name);
        EXPECT_STREQ(exporter->getParameterSymbol(i).buffer(), param.symbol);
        EXPECT_STREQ(exporter->getParameterUnit(i).buffer(), param.unit);
        EXPECT_STREQ(exporter->getParameterShortName(i).buffer(), "");
        const ParameterRanges& r = exporter->getParameterRanges(i);
        EXPECT_EQ(r.min, param.min);
        EXPECT_EQ(r.max, param.max);
        EXPECT_EQ(r.def, param.def);

        uint32_t hints = kParameterIsAutomatable;
        if (i >= kInPeak)
            hints = kParameterIsOutput;
        else if (i == kBypass)
            hints |= kParameterIsBoolean;
        else if (isSwitchParameter(i))
            hints |= kParameterIsInteger;
        EXPECT_EQ(exporter->getParameterHints(i), hints);
        EXPECT_EQ(exporter->getParameterDesignation(i),
                  i == kBypass ? kParameterDesignationBypass : kParameterDesignationNull);
    }
}

} // namespace
} // namespace tavelin::test
