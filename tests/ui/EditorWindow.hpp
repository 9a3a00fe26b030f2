// The plug-in's real editor in an X11 window, opened through our VST3 host
// with a running processor, plus what a test needs around it: pixels of the
// window, pointer gestures through xdotool, and the host's record of edits.
#pragma once

#include "Palette.hpp"
#include "ParameterTable.hpp"
#include "Vst3Host.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavelin::window_test {

using Steinberg::Vst::ParamID;

constexpr ParamID idOf(uint32_t index)
{
    return index + hollowtap::host::kParameterIdOffset;
}

// One grabbed frame of the host window, 0xRRGGBB per pixel.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Rgb at(int x, int y) const;
};

// True when c lies within `tolerance` of `expected` in every channel.
::testing::AssertionResult colorNear(const Rgb& c, const Rgb& expected, int tolerance = 3);

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the host's run loop: the editor's timer, its X events and repaints.
    void pump(int milliseconds = 120);
    // Pumps until done() holds or the time is up; returns done().
    bool pumpUntil(const std::function<bool()>& done, int timeoutMilliseconds = 3000);

    // Resizes the window as a host does for a user resize; returns the size
    // the editor accepted.
    Steinberg::ViewRect resize(int width, int height);
    int windowWidth() const { return fWidth; }
    int windowHeight() const { return fHeight; }

    Frame grab();
    // Colour at a canvas point of the current frame.
    Rgb canvasPixel(const Frame& frame, float x, float y) const;
    // Writes the window as PNG into the screenshot folder; returns the path.
    std::string saveScreenshot(const std::string& name);

    // Pointer gestures at canvas points; X button numbers (2 is the middle).
    void pointerTo(float x, float y);
    void click(float x, float y, int xButton = 1);
    void drag(float x, float y, float toY);
    void xdotool(const std::string& args);

    // Host-side values.
    void setFromHost(uint32_t index, double plain);
    double controllerPlain(uint32_t index) const;
    const std::vector<hollowtap::host::EditEvent>& edits() const { return plugin->handler().edits; }

    // Blocks of audio: a 1 kHz sine of peak mainLevel on the track, an 80 Hz
    // sine of peak sideLevel on the sidechain (linear amplitudes).
    void runAudio(float mainLevel, float sideLevel, int blocks = 4);

    std::shared_ptr<hollowtap::host::PluginModule> module;
    std::unique_ptr<hollowtap::host::PluginInstance> plugin;
    std::unique_ptr<hollowtap::host::EditorHost> editor;

private:
    void windowPoint(float x, float y, int& wx, int& wy) const;
    int fWidth = 0;
    int fHeight = 0;
    long fAudioFrames = 0;
};

} // namespace tavelin::window_test
