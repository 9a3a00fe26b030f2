#include "KnobMapping.hpp"
#include "EditorLayout.hpp"
#include "Emblem.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tavelin;

namespace {
constexpr float kDegrees = 180.0f / kPi;
}

TEST(CanvasMapping, WindowSizesScaleTheCanvasUniformly)
{
    const CanvasPoint opening = windowToCanvas(900, 650, 900, 650);
    EXPECT_FLOAT_EQ(opening.x, 1080.0f);
    EXPECT_FLOAT_EQ(opening.y, 780.0f);
    // At 900 x 650 the canvas is 1.2 times the window, at 720 x 520 1.5 times.
    const CanvasPoint a = windowToCanvas(150, 100, 900, 650);
    EXPECT_FLOAT_EQ(a.x, 180.0f);
    EXPECT_FLOAT_EQ(a.y, 120.0f);
    const CanvasPoint b = windowToCanvas(120, 100, 720, 520);
    EXPECT_FLOAT_EQ(b.x, 180.0f);
    EXPECT_FLOAT_EQ(b.y, 150.0f);
    // A window slightly off 18:13 stretches: no letterboxing.
    const CanvasPoint c = windowToCanvas(900, 660, 900, 660);
    EXPECT_FLOAT_EQ(c.x, 1080.0f);
    EXPECT_FLOAT_EQ(c.y, 780.0f);
}

TEST(KnobMapping, LinearAndLogarithmicPositions)
{
    EXPECT_FLOAT_EQ(valueToPosition(kThreshold, -28.0f), 32.0f / 60.0f);
    EXPECT_NEAR(valueToPosition(kFrequency, 80.0f), std::log(80.0 / 30.0) / std::log(400.0), 1e-6);
    EXPECT_NEAR(valueToPosition(kFrequency, 80.0f), 0.1637, 1e-4);
    EXPECT_FLOAT_EQ(valueToPosition(kHold, 125.0f), 0.5f); // hold is linear: its minimum is 0
    EXPECT_NEAR(positionToValue(kRelease, 0.5f), std::sqrt(10.0 * 1500.0), 1e-2);
    EXPECT_NEAR(positionToValue(kFrequency, 0.1f) / 30.0f, std::pow(400.0, 0.1), 1e-5);
    // Neither clamps.
    EXPECT_GT(valueToPosition(kMix, 120.0f), 1.0f);
    EXPECT_LT(positionToValue(kOutput, -0.5f), -18.0f);
}

TEST(KnobMapping, EveryKnobRoundTripsAcrossItsTravel)
{
    for (const KnobPlacement& knob : kKnobLayout) {
        for (float position : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
            const float value = positionToValue(knob.index, position);
            EXPECT_NEAR(valueToPosition(knob.index, value), position, 1e-5) << knob.caption;
        }
        EXPECT_FLOAT_EQ(positionToValue(knob.index, 0.0f), kParameterTable[knob.index].min) << knob.caption;
        EXPECT_NEAR(positionToValue(knob.index, 1.0f), kParameterTable[knob.index].max,
                    1e-5f * kParameterTable[knob.index].max)
            << knob.caption;
    }
}

TEST(KnobMapping, ClampToRangeLimitsAndRejectsNaN)
{
    EXPECT_EQ(clampToRange(kOutput, 9.0f), 6.0f);
    EXPECT_EQ(clampToRange(kOutput, -30.0f), -18.0f);
    EXPECT_EQ(clampToRange(kOutput, 2.5f), 2.5f);
    EXPECT_EQ(clampToRange(kOutput, std::nanf("")), -18.0f);
}

TEST(KnobMapping, ArcAnglesFollowThePosition)
{
    // 80 Hz ends just below the left horizontal, 1000 Hz past the top.
    EXPECT_NEAR(knobArcEnd(valueToPosition(kFrequency, 80.0f)) * kDegrees, 179.2, 0.5);
    EXPECT_NEAR(knobArcEnd(valueToPosition(kFrequency, 1000.0f)) * kDegrees, 292.8, 0.5);
    EXPECT_FLOAT_EQ(knobArcEnd(1.0f), kKnobEndAngle);
    EXPECT_FLOAT_EQ(kKnobStartAngle * kDegrees, 135.0f);
    EXPECT_FLOAT_EQ(kKnobEndAngle * kDegrees, 405.0f);
}

TEST(KnobMapping, OnlyTheZoneKnobIsLarge)
{
    for (const KnobPlacement& knob : kKnobLayout) {
        const bool zone = knob.index == kFrequency;
        EXPECT_EQ(knobStrokeWidth(knob.radius), zone ? 7.0f : 4.0f) << knob.caption;
        EXPECT_EQ(knobValueFontSize(knob.radius), zone ? 33.0f : 16.0f) << knob.caption;
    }
}

TEST(KnobMapping, ValueTextsAtTheDefaults)
{
    const char* expected[kKnobCount] = {"80",  "2.5", "-28", "4.0", "6",   "2.0", "25",
                                        "140", "80",  "2.5", "0",   "100", "0.0"};
    for (int row = 0; row < kKnobCount; ++row) {
        const int32_t i = kKnobLayout[row].index;
        char buf[40];
        formatKnobValue(i, kParameterTable[i].def, buf, sizeof(buf));
        EXPECT_STREQ(buf, expected[row]) << kKnobLayout[row].caption;
    }
    char small[4];
    formatKnobValue(kFrequency, 12000.0f, small, sizeof(small));
    EXPECT_STREQ(small, "120"); // cut short, still terminated
}

TEST(KnobHitTest, EnlargedCirclesWithStrictBounds)
{
    EXPECT_EQ(knobAt(kKnobLayout, 170.0f + 81.9f, 320.0f), kFrequency);
    EXPECT_EQ(knobAt(kKnobLayout, 170.0f + 82.0f, 320.0f), -1);
    EXPECT_EQ(knobAt(kKnobLayout, 170.0f, 320.0f - 81.9f), kFrequency);
    // Row 10 carries key_gain; source has no knob.
    EXPECT_EQ(knobAt(kKnobLayout, 710.0f, 565.0f), kKeyGain);
    EXPECT_EQ(knobAt(kKnobLayout, 920.0f, 430.0f), kMix);
    EXPECT_EQ(knobAt(kKnobLayout, 920.0f, 565.0f), kOutput);
    for (const KnobPlacement& knob : kKnobLayout)
        EXPECT_NE(knob.index, static_cast<int32_t>(kSource));
}

TEST(Layout, EnlargedKnobCirclesNeitherOverlapNorReachTheButtonRows)
{
    for (int a = 0; a < kKnobCount; ++a) {
        const KnobPlacement& ka = kKnobLayout[a];
        EXPECT_GT(ka.y - ka.radius - kKnobHitMargin, kSwitchRowTop + kButtonHeight) << ka.caption;
        for (int b = a + 1; b < kKnobCount; ++b) {
            const KnobPlacement& kb = kKnobLayout[b];
            const float distance = std::hypot(ka.x - kb.x, ka.y - kb.y);
            EXPECT_GT(distance, ka.radius + kb.radius + 2 * kKnobHitMargin)
                << ka.caption << " / " << kb.caption;
        }
    }
}

TEST(Emblem, ShapesFillTheirExtents)
{
    struct Extents {
        float left, right, top, bottom;
    };
    auto extentsOf = [](const EmblemShape& shape) {
        Extents e{1e9f, -1e9f, 1e9f, -1e9f};
        for (int i = 0; i < shape.count; ++i) {
            e.left = std::fmin(e.left, shape.points[i].x);
            e.right = std::fmax(e.right, shape.points[i].x);
            e.top = std::fmin(e.top, shape.points[i].y);
            e.bottom = std::fmax(e.bottom, shape.points[i].y);
        }
        return e;
    };
    const Extents upper = extentsOf(kEmblemShapes[0]);
    const Extents lower = extentsOf(kEmblemShapes[1]);
    EXPECT_EQ(upper.top, 0.0f);
    EXPECT_EQ(upper.bottom, 169.0f);
    EXPECT_EQ(lower.top, 114.0f);
    EXPECT_EQ(lower.bottom, 217.0f);
    EXPECT_EQ(std::fmin(upper.left, lower.left), -15.0f);
    EXPECT_EQ(std::fmax(upper.right, lower.right), 124.0f);
    // On the canvas, at (48, 32): x about 43 to 93, y 32 to about 110, left of the brand word.
    EXPECT_NEAR(48 + kEmblemScale * -15.0f, 43.0f, 0.5f);
    EXPECT_NEAR(48 + kEmblemScale * 124.0f, 93.0f, 0.5f);
    EXPECT_NEAR(32 + kEmblemScale * 217.0f, 110.0f, 0.5f);
}
