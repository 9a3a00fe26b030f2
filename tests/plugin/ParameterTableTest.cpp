// The constant tables every part of the system shares.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "FactoryPrograms.hpp"

namespace tavelin {
namespace {

bool isPlainAscii(const char* text)
{
    for (; *text != '\0'; ++text)
        if (static_cast<unsigned char>(*text) >= 128)
            return false;
    return true;
}

TEST(ParameterTable, RowsAreWellFormed)
{
    std::set<std::string> symbols;
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        const ParameterInfo& p = kParameterTable[i];
        SCOPED_TRACE(p.symbol);
        EXPECT_TRUE(symbols.insert(p.symbol).second) << "symbols are project keys and must be unique";
        EXPECT_TRUE(isPlainAscii(p.name) && isPlainAscii(p.unit));
        EXPECT_LT(p.min, p.max);
        EXPECT_GE(p.def, p.min);
        EXPECT_LE(p.def, p.max);
        if (isSwitchParameter(i)) {
            EXPECT_EQ(p.def, std::round(p.def));
        }
    }
    EXPECT_EQ(symbols.size(), 23u);
}

TEST(ParameterTable, SwitchAndMeterIndicesKeepTheirSymbols)
{
    const std::set<uint32_t> switches{kSource, kKeyFilter, kMode, kMonitor, kBypass, kLink};
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        EXPECT_EQ(isSwitchParameter(i), switches.count(i) == 1) << i;
        EXPECT_EQ(isMeterParameter(i), i >= 19) << i;
    }
    EXPECT_EQ(kParameterTable[10].symbol, std::string("source"));
    EXPECT_EQ(kParameterTable[17].symbol, std::string("key_gain"));
    EXPECT_EQ(kParameterTable[19].symbol, std::string("in_peak"));
}

TEST(ParameterTable, ThreeTenthsMinimumsAreTheNearestFloat)
{
    EXPECT_EQ(kParameterTable[kWidth].min, 0.3f);
    EXPECT_EQ(kParameterTable[kKeyWidth].min, 0.3f);
    EXPECT_EQ(kParameterTable[kAttack].min, 0.3f);
}

struct ClampCase {
    uint32_t index;
    float in;
    float out;
};

TEST(ClampParameterValue, LimitsAndRoundsSwitchesHalvesAwayFromZero)
{
    const ClampCase cases[] = {
        {kFrequency, 5.0f, 30.0f}, {kFrequency, 20000.0f, 12000.0f}, {kWidth, 0.3f, 0.3f},
        {kWidth, 0.1f, 0.3f},      {kThreshold, -28.5f, -28.5f},     {kMonitor, 1.5f, 2.0f},
        {kMonitor, 2.7f, 2.0f},    {kMonitor, 0.49f, 0.0f},          {kSource, 0.5f, 1.0f},
        {kSource, 0.49f, 0.0f},    {kBypass, -3.0f, 0.0f},           {kLink, 0.51f, 1.0f},
        {kOutput, 6.5f, 6.0f},
    };
    for (const ClampCase& c : cases)
        EXPECT_EQ(clampParameterValue(c.index, c.in), c.out)
            << kParameterTable[c.index].symbol << " <- " << c.in;
}

TEST(FactoryPrograms, EveryValueIsValidAndStoredUnchanged)
{
    for (const FactoryProgram& program : kFactoryPrograms) {
        SCOPED_TRACE(program.name);
        EXPECT_TRUE(isPlainAscii(program.name));
        for (uint32_t i = 0; i < kInputParameterCount; ++i)
            EXPECT_EQ(clampParameterValue(i, program.values[i]), program.values[i])
                << kParameterTable[i].symbol;
    }
}

TEST(FactoryPrograms, ShareTheirDesignRules)
{
    for (const FactoryProgram& program : kFactoryPrograms) {
        SCOPED_TRACE(program.name);
        const float* v = program.values;
        EXPECT_EQ(v[kKeyFrequency], v[kFrequency]);
        EXPECT_EQ(v[kKeyWidth], v[kWidth]);
        EXPECT_EQ(v[kLink], 1.0f);
        EXPECT_EQ(v[kSource], 0.0f);
        EXPECT_EQ(v[kMonitor], 0.0f);
        EXPECT_EQ(v[kMix], 100.0f);
        EXPECT_EQ(v[kOutput], 0.0f);
        EXPECT_EQ(v[kBypass], 0.0f);
        EXPECT_EQ(v[kKeyGain], 0.0f);
    }
    EXPECT_EQ(kFactoryPrograms[3].values[kMode], 1.0f);
    EXPECT_EQ(kFactoryPrograms[3].values[kKeyFilter], 0.0f);
    EXPECT_EQ(kFactoryPrograms[5].values[kDepth], 0.0f);
    EXPECT_EQ(kFactoryPrograms[2].values[kWidth], 1.6f);
}

TEST(FactoryPrograms, FirstProgramIsTheDefaults)
{
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        EXPECT_EQ(kFactoryPrograms[0].values[i], kParameterTable[i].def) << kParameterTable[i].symbol;
}

} // namespace
} // namespace tavelin
