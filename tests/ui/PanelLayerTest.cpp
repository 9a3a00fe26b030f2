// The panel drawn with its cached layer is the panel drawn directly, under
// OpenGL in a DGL window (llvmpipe under Xvfb): through a run of states in
// which the layer is sometimes kept and sometimes drawn again, and at several
// window sizes. Skipped without a display.
#include "PanelWindow.hpp"

#include "FactoryPrograms.hpp"

#include <cstdio>
#include <functional>

using namespace tavelin;
using namespace tavelin::panel_window_test;

using PanelLayer = PanelWindowTest;

TEST_F(PanelLayer, LayeredFramesAreTheDirectOnes)
{
    using Step = std::function<void(PanelState&)>;
    const std::pair<const char*, Step> steps[] = {
        {"defaults", [](PanelState&) {}},
        {"meters moving, layer kept",
         [&](PanelState&) {
             values[kInPeak] = -20.5f;
             values[kOutPeak] = 2.5f;
             values[kKeyPeak] = -6.0f;
             values[kReduction] = 4.5f;
         }},
        {"detector silent: the warning, layer kept", [&](PanelState&) { values[kKeyPeak] = -85.0f; }},
        {"hover on the zone knob: its text in the layer", [](PanelState& s) { s.hoverIndex = kFrequency; }},
        {"hover on ratio: the warning again", [](PanelState& s) { s.hoverIndex = kRatio; }},
        {"program 04 loaded, link off",
         [&](PanelState& s) {
             for (uint32_t i = 0; i < kInputParameterCount; ++i)
                 values[i] = kFactoryPrograms[3].values[i];
             values[kLink] = 0;
             s.programIndex = 3;
         }},
        {"internal detector, monitor and bypass on",
         [&](PanelState&) {
             values[kSource] = 1;
             values[kMonitor] = 2;
             values[kBypass] = 1;
         }},
        {"levels above 0 dB", [&](PanelState&) { values[kInPeak] = values[kOutPeak] = 6.0f; }},
    };
    const uint sizes[][2] = {{900, 650}, {1080, 780}, {1440, 1040}, {721, 521}};
    for (const auto& size : sizes) {
        resize(size[0], size[1]);
        for (uint32_t i = 0; i < kParameterCount; ++i)
            values[i] = kParameterTable[i].def;
        window->state = {values, kKnobLayout, -1, 0};
        for (const auto& [what, step] : steps) {
            step(window->state);
            const Difference d = layeredAgainstDirect();
            // Glyphs may sit elsewhere in the font atlas: an edge pixel or two
            // may round one level apart.
            EXPECT_LE(d.pixels, 4) << what << " at " << size[0] << " x " << size[1];
            EXPECT_LE(d.largest, 1) << what << " at " << size[0] << " x " << size[1];
            std::printf("%4u x %-4u %-48s %d pixels differ (at most %d levels)\n", size[0], size[1], what,
                        d.pixels, d.largest);
        }
    }
}
