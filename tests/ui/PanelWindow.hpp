// A DGL window (llvmpipe under Xvfb) that draws one panel frame on request,
// through the cached layer or directly (or a frame of another colour over the
// whole window), keeps its pixels, and the fixture that drives it. Tests on
// it are skipped without a display.
#pragma once

#include "Application.hpp"
#include "OpenGL.hpp"
#include "PanelFrame.hpp"
#include "StandaloneWindow.hpp"
#include "WholeWindowPainting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tavelin::panel_window_test {

USE_NAMESPACE_DGL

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
    enum class Drawing { Layered, Direct, Other };
    Drawing drawing = Drawing::Layered;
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
        if (drawing == Drawing::Layered) {
            fFrame.draw(state, w, h);
        } else if (drawing == Drawing::Direct) {
            fPainter.drawPanel(state, PanelParts::All, static_cast<float>(w), static_cast<float>(h));
        } else {
            fVg.beginPath();
            fVg.rect(0, 0, static_cast<float>(w), static_cast<float>(h));
            fVg.fillColor(Color(255, 0, 255));
            fVg.fill();
        }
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

inline Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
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

class PanelWindowTest : public ::testing::Test {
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

    std::vector<uint8_t> draw(PanelWindow::Drawing drawing)
    {
        window->drawing = drawing;
        const int drawn = window->framesDrawn;
        window->repaint();
        while (window->framesDrawn == drawn)
            app.idle();
        return window->pixels;
    }

    // The layered frame against the direct one, for the current state.
    Difference layeredAgainstDirect()
    {
        const std::vector<uint8_t> layered = draw(PanelWindow::Drawing::Layered);
        return compare(layered, draw(PanelWindow::Drawing::Direct));
    }

    Application app;
    std::unique_ptr<PanelWindow> window;
    float values[kParameterCount];
};

} // namespace tavelin::panel_window_test
