#include "FactoryPrograms.hpp"
#include "MeterScale.hpp"
#include "PanelText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tavelin;

namespace {

struct Values {
    float v[kParameterCount];
    Values()
    {
        for (uint32_t i = 0; i < kParameterCount; ++i)
            v[i] = kParameterTable[i].def;
    }
};

int rowOf(int32_t index)
{
    for (int row = 0; row < kButtonCount; ++row)
        if (kButtonLayout[row].index == index)
            return row;
    return -1;
}

} // namespace

TEST(ButtonFaces, LabelAndHighlightFollowEachSwitch)
{
    struct Case {
        int32_t index;
        float value;
        const char* label;
        bool highlighted;
    };
    const Case cases[] = {
        {kBypass, 0, "ACTIVO", true},
        {kBypass, 1, "BYPASS / ORIGINAL", false},
        {kBypass, 0.5f, "ACTIVO", false}, // the middle is neither side
        {kSource, 0, "FUENTE: SIDECHAIN", true},
        {kSource, 1, "FUENTE: INTERNA", false},
        {kKeyFilter, 1, "DETECTOR: FILTRADO", true},
        {kKeyFilter, 0, "DETECTOR: COMPLETO", false},
        {kLink, 1, "DETECTOR VINCULADO", true},
        {kLink, 0, "DETECTOR LIBRE", false},
        {kMode, 0, "ZONA SELECTIVA", true},
        {kMode, 1, "BANDA COMPLETA", false},
        {kMonitor, 0, "ESCUCHA: NORMAL", false},
        {kMonitor, 1, "ESCUCHA: SIDECHAIN", true},
        {kMonitor, 2, "ESCUCHA: LO QUITADO", true},
        {kMonitor, 0.5f, "ESCUCHA: SIDECHAIN", false},
        {kMonitor, 1.5f, "ESCUCHA: LO QUITADO", true},
    };
    for (const Case& c : cases) {
        Values values;
        values.v[c.index] = c.value;
        const ButtonFace face = buttonFace(rowOf(c.index), values.v, 0);
        EXPECT_STREQ(face.label, c.label) << kParameterTable[c.index].symbol << " = " << c.value;
        EXPECT_EQ(face.highlighted, c.highlighted) << kParameterTable[c.index].symbol << " = " << c.value;
    }
}

TEST(ButtonFaces, ProgramButtonNamesTheProgramAndNeverLights)
{
    Values values;
    EXPECT_STREQ(buttonFace(0, values.v, 0).label, "01 - Kick / 808");
    for (int32_t p = 0; p < static_cast<int32_t>(kProgramCount); ++p) {
        EXPECT_STREQ(buttonFace(0, values.v, p).label, kFactoryPrograms[p].name);
        EXPECT_FALSE(buttonFace(0, values.v, p).highlighted);
    }
}

TEST(KnobArcs, DetectorKnobsRestWhileLinked)
{
    Values values;
    EXPECT_EQ(knobArcColor(kKeyFrequency, values.v), kColorMuted);
    EXPECT_EQ(knobArcColor(kKeyWidth, values.v), kColorMuted);
    EXPECT_EQ(knobArcColor(kKeyGain, values.v), kColorAccent);
    EXPECT_EQ(knobArcColor(kFrequency, values.v), kColorAccent);
    values.v[kLink] = 0;
    EXPECT_EQ(knobArcColor(kKeyFrequency, values.v), kColorAccent);
    EXPECT_EQ(knobArcColor(kKeyWidth, values.v), kColorAccent);
}

TEST(HelpLine, SidechainWarningWhenTheDetectorHearsNothing)
{
    const std::string warning =
        "Sin senal sidechain audible: revisa el envio externo en tu DAW. No se reduce sin control.";
    const std::string hint =
        "Inserta en la pista que cede espacio y envia la pista protagonista al sidechain.";
    Values values;
    EXPECT_EQ(helpText(values.v, -1), warning);     // fresh editor: source 0, key_peak -90
    EXPECT_EQ(helpText(values.v, kRatio), warning); // knobs without text fall back
    values.v[kKeyPeak] = -80.0f;
    EXPECT_EQ(helpText(values.v, -1), hint);
    values.v[kKeyPeak] = -80.1f;
    EXPECT_EQ(helpText(values.v, -1), warning);
    values.v[kSource] = 1;
    values.v[kKeyPeak] = -90.0f;
    EXPECT_EQ(helpText(values.v, -1), hint); // the track itself drives the detector
    EXPECT_EQ(helpText(values.v, kHold), hint);
}

TEST(HelpLine, HoveredControlPicksItsText)
{
    Values values;
    EXPECT_EQ(std::string(helpText(values.v, kFrequency)).rfind("ZONA:", 0), 0u);
    EXPECT_EQ(std::string(helpText(values.v, kWidth)).rfind("ANCHURA:", 0), 0u);
    EXPECT_EQ(std::string(helpText(values.v, kThreshold)).rfind("UMBRAL:", 0), 0u);
    EXPECT_EQ(std::string(helpText(values.v, kDepth)).rfind("MAXIMO:", 0), 0u);
    EXPECT_EQ(std::string(helpText(values.v, kRelease)).rfind("RECUPERACION:", 0), 0u);
    EXPECT_EQ(std::string(helpText(values.v, kMix)).rfind("EFECTO:", 0), 0u);
    EXPECT_STREQ(helpText(values.v, kKeyWidth), helpText(values.v, kKeyFrequency));
    EXPECT_STREQ(helpText(values.v, kMonitor),
                 "ESCUCHA: normal, senal de control o diferencia quitada. Vuelve a NORMAL al exportar.");
}

TEST(Readout, DetectorStatusAndDbTexts)
{
    Values values;
    EXPECT_STREQ(detectorStatus(values.v), "ESPERANDO CONTROL");
    values.v[kKeyPeak] = -80.0f;
    EXPECT_STREQ(detectorStatus(values.v), "ESPERANDO CONTROL");
    values.v[kKeyPeak] = -79.9f;
    EXPECT_STREQ(detectorStatus(values.v), "CONTROL RECIBIDO");

    char buf[32];
    formatDb(-90.0f, buf, sizeof(buf));
    EXPECT_STREQ(buf, "-90.0 dB");
    formatDb(4.5f, buf, sizeof(buf));
    EXPECT_STREQ(buf, "4.5 dB");
    formatDb(0.0f, buf, sizeof(buf));
    EXPECT_STREQ(buf, "0.0 dB");
}

TEST(Meters, LabelsFollowTheDetectorSource)
{
    Values values;
    EXPECT_STREQ(meterLabel(0, values.v), "ENTRADA");
    EXPECT_STREQ(meterLabel(1, values.v), "SALIDA");
    EXPECT_STREQ(meterLabel(2, values.v), "SIDECHAIN");
    EXPECT_STREQ(meterLabel(3, values.v), "REDUCCION");
    values.v[kSource] = 1;
    EXPECT_STREQ(meterLabel(2, values.v), "CONTROL INTERNO");
}

TEST(Meters, FillWidthsAndColours)
{
    struct Case {
        bool isReduction;
        float width;
        float db;
        float fill;
        Rgb color;
    };
    const Case cases[] = {
        {false, 220, -90.0f, 1.0f, kColorAccent}, // silence keeps one unit
        {false, 220, -72.0f, 1.0f, kColorAccent},
        {false, 220, -36.0f, 110.0f, kColorAccent}, // half the bar
        {false, 220, 0.0f, 220.0f, kColorAccent},
        {false, 220, 0.1f, 220.0f, kColorMeterHot},
        {false, 220, 24.0f, 220.0f, kColorMeterHot},
        {true, 240, 0.0f, 1.0f, kColorAccent},
        {true, 240, 6.0f, 80.0f, kColorAccent},   // a third
        {true, 240, 20.0f, 240.0f, kColorAccent}, // beyond the range: full, never hot
        {false, 220, std::nanf(""), 1.0f, kColorAccent},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(meterFillWidth(c.width, meterFillFraction(c.isReduction, c.db)), c.fill, 1e-4)
            << c.db << (c.isReduction ? " dB of cut" : " dB");
        EXPECT_EQ(meterFillColor(c.isReduction, c.db), c.color) << c.db;
    }
}
