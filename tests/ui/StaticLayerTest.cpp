// When the layer of static parts must be drawn again, decided without a
// window: every change it shows, and nothing it does not.
#include "StaticLayer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tavelin;

namespace {

struct Panel {
    float values[kParameterCount];
    int32_t hover = -1;
    int32_t program = 0;
    uint32_t width = 900;
    uint32_t height = 650;

    Panel()
    {
        for (uint32_t i = 0; i < kParameterCount; ++i)
            values[i] = kParameterTable[i].def;
    }
    StaticLayerKey key() const
    {
        return staticLayerKey({values, kKnobLayout, hover, program}, width, height);
    }
};

} // namespace

TEST(StaticLayer, HelpLineMovesOnlyWhileItCouldWarnOfASilentSidechain)
{
    struct Case {
        int32_t hover;
        float source;
        bool moves;
    };
    const Case cases[] = {
        {-1, 0, true},          // the fallback, with the sidechain as source
        {kRatio, 0, true},      // a knob without its own text shows the fallback
        {kFrequency, 0, false}, // its own text
        {kMonitor, 0, false},   // the monitor switch's own text
        {-1, 1, false},         // the track itself drives the detector: never a warning
        {kRatio, 1, false},     {-1, std::nanf(""), false}, // a NaN source never warns either
    };
    for (const Case& c : cases) {
        Panel panel;
        panel.values[kSource] = c.source;
        EXPECT_EQ(helpLineFollowsMeters(panel.values, c.hover), c.moves)
            << "hover " << c.hover << ", source " << c.source;
    }
}

TEST(StaticLayer, DrawnAgainForEveryChangeItShows)
{
    using Change = std::function<void(Panel&)>;
    const std::pair<const char*, Change> changes[] = {
        {"a control", [](Panel& p) { p.values[kThreshold] = -40; }},
        {"a switch", [](Panel& p) { p.values[kLink] = 0; }},
        {"the last control", [](Panel& p) { p.values[kLink] = 0.75f; }},
        {"a control to NaN", [](Panel& p) { p.values[kMix] = std::nanf(""); }},
        {"the program", [](Panel& p) { p.program = 3; }},
        {"hover onto a knob with its own text", [](Panel& p) { p.hover = kFrequency; }},
        {"the width", [](Panel& p) { p.width = 901; }},
        {"the height", [](Panel& p) { p.height = 651; }},
    };
    for (const auto& [what, change] : changes) {
        Panel panel;
        StaticLayerTracker tracker;
        ASSERT_TRUE(tracker.needsDrawing(panel.key())) << "a new layer holds nothing";
        ASSERT_FALSE(tracker.needsDrawing(panel.key()));
        change(panel);
        EXPECT_TRUE(tracker.needsDrawing(panel.key())) << what;
        EXPECT_FALSE(tracker.needsDrawing(panel.key())) << what << ", once drawn";
    }
}

TEST(StaticLayer, KeptWhileOnlyMovingPartsChange)
{
    using Change = std::function<void(Panel&)>;
    const std::pair<const char*, Change> changes[] = {
        {"every meter",
         [](Panel& p) {
             p.values[kInPeak] = -12;
             p.values[kOutPeak] = 3;
             p.values[kKeyPeak] = -6;
             p.values[kReduction] = 4.5f;
         }},
        // The warning comes and goes with the detector's meter, drawn each frame.
        {"the detector across -80 dB", [](Panel& p) { p.values[kKeyPeak] = -79.9f; }},
        {"hover between knobs without text", [](Panel& p) { p.hover = kAttack; }},
        {"hover off every control", [](Panel& p) { p.hover = -1; }},
        {"the same NaN again", [](Panel& p) { p.values[kMix] = std::nanf(""); }},
    };
    for (const auto& [what, change] : changes) {
        Panel panel;
        panel.hover = kRatio;
        panel.values[kMix] = std::nanf("");
        StaticLayerTracker tracker;
        tracker.needsDrawing(panel.key());
        change(panel);
        EXPECT_FALSE(tracker.needsDrawing(panel.key())) << what;
    }
}
