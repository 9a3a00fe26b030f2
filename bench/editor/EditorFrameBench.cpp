// Time to draw one full editor frame at 1080 x 780: NanoVG's frame, the whole
// panel and glFinish, in a DGL window on the display's OpenGL (llvmpipe under
// Xvfb). Prints the median and spread in milliseconds.
#include "Application.hpp"
#include "OpenGL.hpp"
#include "PanelPainter.hpp"
#include "StandaloneWindow.hpp"

#include "ParameterTable.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

USE_NAMESPACE_DGL

namespace {

constexpr int kWarmupFrames = 20;
constexpr int kMeasuredFrames = 300;

class FrameWindow : public StandaloneWindow {
public:
    explicit FrameWindow(Application& app) : StandaloneWindow(app), fPainter(fVg)
    {
        for (uint32_t i = 0; i < tavelin::kParameterCount; ++i)
            fValues[i] = tavelin::kParameterTable[i].def;
        // A busy frame: meters moving, a hovered knob with its help text.
        fValues[tavelin::kInPeak] = -12.0f;
        fValues[tavelin::kOutPeak] = -14.5f;
        fValues[tavelin::kKeyPeak] = 2.0f;
        fValues[tavelin::kReduction] = 5.5f;
        setSize(1080, 780);
        setResizable(false);
        fVg.loadSharedResources();
        done();
    }

    std::vector<double> frameMs;
    char renderer[128] = {};

protected:
    void onDisplay() override
    {
        const auto start = std::chrono::steady_clock::now();
        fVg.beginFrame(getWidth(), getHeight());
        fPainter.drawFrame(fValues, tavelin::kKnobLayout, tavelin::kFrequency, 0,
                           static_cast<float>(getWidth()), static_cast<float>(getHeight()));
        fVg.endFrame();
        glFinish();
        if (renderer[0] == '\0')
            std::snprintf(renderer, sizeof(renderer), "%s",
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }

private:
    NanoVG fVg;
    PanelPainter fPainter;
    float fValues[tavelin::kParameterCount];
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

} // namespace

int main()
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("editor frame bench: no DISPLAY, nothing measured (run under xvfb-run)");
        return 0;
    }
    Application app;
    FrameWindow window(app);
    window.show();

    const int total = kWarmupFrames + kMeasuredFrames;
    while (static_cast<int>(window.frameMs.size()) < total && !app.isQuitting()) {
        const size_t drawn = window.frameMs.size();
        window.repaint();
        while (window.frameMs.size() == drawn && !app.isQuitting())
            app.idle();
    }
    window.close();
    app.quit();
    const std::vector<double> measured(window.frameMs.begin() + kWarmupFrames, window.frameMs.end());
    std::printf("editor frame 1080x780 (%s): median %.2f ms, p10 %.2f ms, p90 %.2f ms over %d frames\n",
                window.renderer, percentile(measured, 0.5), percentile(measured, 0.1),
                percentile(measured, 0.9), kMeasuredFrames);
    return 0;
}
