// Factory programs as DPF names and loads them.
#include <string>

#include "PluginFixture.hpp"

namespace tavelin::test {
namespace {

using Programs = PluginFixture;

TEST_F(Programs, NamesReachDpf)
{
    ASSERT_EQ(exporter->getProgramCount(), 6u);
    const char* names[] = {"01 - Kick / 808",           "02 - Voz / instrumental",
                           "03 - Snare / instrumentos", "04 - Bombeo de banda completa",
                           "05 - Separacion suave",     "06 - Inicio neutro"};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(exporter->getProgramName(i).buffer(), names[i]);
}

TEST_F(Programs, LoadingSetsAllControlsAndLeavesMeters)
{
    Access::stored(plugin, kReduction).store(4.5f);
    for (uint32_t p = 0; p < kProgramCount; ++p) {
        set(kBypass, 1.0f);
        set(kMonitor, 2.0f);
        loadProgram(p);
        for (uint32_t i = 0; i < kInputParameterCount; ++i)
            EXPECT_EQ(value(i), kFactoryPrograms[p].values[i])
                << "program " << p << " " << kParameterTable[i].symbol;
        EXPECT_EQ(value(kReduction), 4.5f);
    }
    loadProgram(3);
    EXPECT_EQ(value(kFrequency), 100.0f);
    EXPECT_EQ(value(kKeyFilter), 0.0f);
    EXPECT_EQ(value(kMode), 1.0f);
}

TEST_F(Programs, IndicesBeyondTheTableChangeNothing)
{
    set(kThreshold, -50.0f);
    loadProgram(6);
    loadProgram(0xffffffffu);
    EXPECT_EQ(value(kThreshold), -50.0f);
}

TEST_F(Programs, LoadingDoesNotTouchTheEngineUntilTheNextBlock)
{
    loadProgram(3);
    EXPECT_EQ(engine().settings[kMode], 0.0f);
    Access::refreshSettings(plugin);
    EXPECT_EQ(engine().settings[kMode], 1.0f);
}

} // namespace
} // namespace tavelin::test
