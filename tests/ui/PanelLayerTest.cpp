// The panel drawn with its cached layer is the panel drawn directly, under
// OpenGL in a DGL window (llvmpipe under Xvfb): through a run of states in
// which the layer is sometimes kept and sometimes drawn again, and at several
// window sizes. Skipped without a display.
#include "Application.hpp"
#include "OpenGL.hpp"
#include "PanelFrame.hpp"
#include "StandaloneWindow.hpp"

#include "FactoryPrograms.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

USE_NAMESPACE_DGL
using namespace tavelin;

namespace {

// Draws one frame on request, with the layer or directly, and keeps its pixels.
class PanelWindow : public StandaloneWindow {
public:
    explicit PanelWindow(Application& app) : StandaloneWindow(app), fFrame(fVg), fPainter(fVg)
    {
        fVg.loadSharedResources();
        setResizable(true);
        done();
    }

    PanelState state{};
    bool layered = true;
    std::vector<uint8_t> pixels; // RGBA, bottom row first
    int framesDrawn = 0;
    uint reshapedWidth = 0; // the size the drawing context was last set up for
    uint reshapedHeight = 0;

protected:
    void onReshape(uint width, uint height) override
    {
        StandaloneWindow::onReshape(width, height);
        reshapedWidth = width;
        reshapedHeight = height;
    }

    void onDisplay() override
    {
        const uint w = getWidth();
        const uint h = getHeight();
        fVg.beginFrame(w, h);
        if (layered)
            fFrame.draw(state, w, h);
        else
            fPainter.drawPanel(state, PanelParts::All, static_cast<float>(w), static_cast<float>(h));
        fVg.endFrame();
        pixels.resize(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        ++framesDrawn;
    }

private:
    NanoVG fVg;
    PanelFrame fFrame;
    PanelPainter fPainter;
};

struct Difference {
    int pixels = 0;  // pixels that differ in any channel
    int largest = 0; // largest difference of one channel, in levels
};

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    Difference d;
    for (size_t p = 0; p + 3 < a.size() && p + 3 < b.size(); p += 4) {
        int largest = 0;
        for (size_t c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(int(a[p + c]) - int(b[p + c])));
        d.pixels += largest > 0;
        d.largest = std::max(d.largest, largest);
    }
    return d;
}

class PanelLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        for (uint32_t i = 0; i < kParameterCount; ++i)
            values[i] = kParameterTable[i].def;
        window = std::make_unique<PanelWindow>(app);
        window->show();
        window->state = {values, kKnobLayout, -1, 0};
    }

    void TearDown() override
    {
        if (!window)
            return;
        window->close();
        window.reset();
        app.quit();
    }

    // Waits for the drawing context too: the window reports its new size at
    // once, its context follows with the server's answer.
    void resize(uint width, uint height)
    {
        window->setSize(width, height);
        while (window->reshapedWidth != width || window->reshapedHeight != height)
            app.idle();
    }

    std::vector<uint8_t> draw(bool layered)
    {
        window->layered = layered;
        const int drawn = window->framesDrawn;
        window->repaint();
        while (window->framesDrawn == drawn)
            app.idle();
        return window->pixels;
    }

    // The layered frame against the direct one, for the current state.
    Difference layeredAgainstDirect()
    {
        const std::vector<uint8_t> layered = draw(true);
        return compare(layered, draw(false));
    }

    Application app;
    std::unique_ptr<PanelWindow> window;
    float values[kParameterCount];
};

} // namespace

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
