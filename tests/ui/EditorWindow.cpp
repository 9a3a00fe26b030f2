#include "EditorWindow.hpp"

#include "EditorLayout.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace tavelin::window_test {

using namespace Steinberg;

Rgb Frame::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0};
    const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}

::testing::AssertionResult colorNear(const Rgb& c, const Rgb& expected, int tolerance)
{
    if (std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
        std::abs(c.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour (" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << "), expected ("
           << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ")";
}

void EditorWindowTest::SetUp()
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    std::string error;
    module = hollowtap::host::PluginModule::load(HOLLOWTAP_BUNDLE_PATH, error);
    ASSERT_TRUE(module) << error;
    plugin = hollowtap::host::PluginInstance::create(module, error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_EQ(plugin->setSidechainActive(true), kResultOk);
    ASSERT_EQ(plugin->setupProcessing(48000.0, 512), kResultOk);
    ASSERT_EQ(plugin->start(), kResultOk);

    editor = std::make_unique<hollowtap::host::EditorHost>(*plugin);
    ASSERT_TRUE(editor->open(error)) << error;
    ViewRect size{};
    editor->view()->getSize(&size);
    fWidth = size.getWidth();
    fHeight = size.getHeight();
    auto* display = static_cast<Display*>(editor->display());
    XRaiseWindow(display, editor->window());
    XSync(display, False);
    pump(300);
}

void EditorWindowTest::TearDown()
{
    editor.reset();
    if (plugin)
        plugin->stop();
    plugin.reset();
    module.reset();
}

void EditorWindowTest::pump(int milliseconds)
{
    editor->pump(std::chrono::milliseconds(milliseconds));
}

bool EditorWindowTest::pumpUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pump(20);
    }
    return true;
}

ViewRect EditorWindowTest::resize(int width, int height)
{
    const ViewRect rect = editor->resizeFromHost(width, height);
    fWidth = rect.getWidth();
    fHeight = rect.getHeight();
    pump(300);
    return rect;
}

Frame EditorWindowTest::grab()
{
    auto* display = static_cast<Display*>(editor->display());
    XSync(display, False);
    Frame frame;
    XImage* image = XGetImage(display, editor->window(), 0, 0, static_cast<unsigned>(fWidth),
                              static_cast<unsigned>(fHeight), AllPlanes, ZPixmap);
    if (image == nullptr)
        return frame;
    frame.width = fWidth;
    frame.height = fHeight;
    frame.pixels.resize(static_cast<size_t>(fWidth) * static_cast<size_t>(fHeight));
    for (int y = 0; y < fHeight; ++y)
        for (int x = 0; x < fWidth; ++x)
            frame.pixels[static_cast<size_t>(y) * static_cast<size_t>(fWidth) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    XDestroyImage(image);
    return frame;
}

void EditorWindowTest::windowPoint(float x, float y, int& wx, int& wy) const
{
    wx = static_cast<int>(std::floor(x * static_cast<float>(fWidth) / kCanvasWidth));
    wy = static_cast<int>(std::floor(y * static_cast<float>(fHeight) / kCanvasHeight));
}

Rgb EditorWindowTest::canvasPixel(const Frame& frame, float x, float y) const
{
    int wx = 0;
    int wy = 0;
    windowPoint(x, y, wx, wy);
    return frame.at(wx, wy);
}

std::string EditorWindowTest::saveScreenshot(const std::string& name)
{
    ::mkdir(HOLLOWTAP_SCREENSHOT_DIR, 0755);
    const std::string path = std::string(HOLLOWTAP_SCREENSHOT_DIR) + "/" + name + ".png";
    char command[512];
    std::snprintf(command, sizeof(command), "import -window 0x%lx '%s'", editor->window(), path.c_str());
    EXPECT_EQ(std::system(command), 0) << command;
    return path;
}

void EditorWindowTest::xdotool(const std::string& args)
{
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    pump(60);
}

void EditorWindowTest::pointerTo(float x, float y)
{
    int wx = 0;
    int wy = 0;
    windowPoint(x, y, wx, wy);
    // The host window sits at the root's origin: there is no window manager. No
    // --sync: it waits forever when the pointer is already there.
    xdotool("mousemove " + std::to_string(wx) + " " + std::to_string(wy));
}

void EditorWindowTest::click(float x, float y, int xButton)
{
    pointerTo(x, y);
    xdotool("click " + std::to_string(xButton));
}

void EditorWindowTest::drag(float x, float y, float toY)
{
    pointerTo(x, y);
    xdotool("mousedown 1");
    pointerTo(x, (y + toY) / 2);
    pointerTo(x, toY);
    xdotool("mouseup 1");
}

void EditorWindowTest::setFromHost(uint32_t index, double plain)
{
    plugin->setPlain(idOf(index), plain);
}

double EditorWindowTest::controllerPlain(uint32_t index) const
{
    return plugin->controllerPlain(idOf(index));
}

void EditorWindowTest::runAudio(float mainLevel, float sideLevel, int blocks)
{
    constexpr int kFrames = 512;
    std::vector<float> main(kFrames);
    std::vector<float> side(kFrames);
    std::vector<float> outL(kFrames);
    std::vector<float> outR(kFrames);
    const float* inputs[4] = {main.data(), main.data(), side.data(), side.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < kFrames; ++i) {
            // 1 kHz on the track, 80 Hz (the default zone) on the sidechain.
            const double t = static_cast<double>(fAudioFrames + i) / 48000.0;
            main[static_cast<size_t>(i)] = mainLevel * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * t));
            side[static_cast<size_t>(i)] = sideLevel * static_cast<float>(std::sin(2.0 * M_PI * 80.0 * t));
        }
        fAudioFrames += kFrames;
        ASSERT_EQ(plugin->process(inputs, outputs, kFrames), kResultOk);
    }
}

} // namespace tavelin::window_test
