// CPU time of one editor frame, the way DPF shows it: the window cleared
// (unless the widget says it paints all of it, as the editor does), the panel
// drawn with NanoVG and the buffers swapped (which waits for the drawing).
// Four kinds of frame, each with and without DGL's clear, in a DGL window on
// the display's OpenGL (llvmpipe under Xvfb), at 900 x 650 and 1800 x 1300:
//   direct   the whole panel drawn in one pass, as without a layer;
//   cached   the layer copied, the moving parts drawn on it (meters moving);
//   rebuilt  a control moves every frame, so the layer is drawn again;
//   empty    nothing drawn: what the clear and the swap cost alone.
// CPU is this process's (llvmpipe's threads included) per frame; the fastest
// of several rounds is kept, rounds interleaving the kinds.
#include "Application.hpp"
#include "NanoVG.hpp"
#include "OpenGL.hpp"
#include "PanelFrame.hpp"
#include "WholeWindowPainting.hpp"

#include "ParameterTable.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

USE_NAMESPACE_DGL

namespace {

constexpr int kWarmupFrames = 10;
constexpr int kMeasuredFrames = 120;
constexpr int kRounds = 3;

enum class Kind { Direct, Cached, Rebuilt, Empty };
constexpr Kind kKinds[] = {Kind::Direct, Kind::Cached, Kind::Rebuilt, Kind::Empty};
const char* nameOf(Kind k)
{
    return k == Kind::Direct    ? "direct"
           : k == Kind::Cached  ? "cached"
           : k == Kind::Rebuilt ? "rebuilt"
                                : "empty";
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

class FrameWindow : public NanoStandaloneWindow {
public:
    explicit FrameWindow(Application& app) : NanoStandaloneWindow(app), fFrame(*this)
    {
        for (uint32_t i = 0; i < tavelin::kParameterCount; ++i)
            fValues[i] = tavelin::kParameterTable[i].def;
        fValues[tavelin::kKeyPeak] = 2.0f;
        loadSharedResources();
        setResizable(true);
        done();
    }

    Kind kind = Kind::Direct;
    int framesDrawn = 0;
    char renderer[128] = {};

protected:
    void onNanoDisplay() override
    {
        // Meters move every frame, as with music.
        const float wobble = static_cast<float>(framesDrawn % 60);
        fValues[tavelin::kInPeak] = -20.0f + wobble * 0.1f;
        fValues[tavelin::kOutPeak] = -22.0f + wobble * 0.1f;
        fValues[tavelin::kKeyPeak] = -6.0f - wobble * 0.1f;
        fValues[tavelin::kReduction] = wobble * 0.1f;
        if (kind == Kind::Rebuilt)
            fValues[tavelin::kThreshold] = -40.0f + wobble * 0.2f;

        if (renderer[0] == '\0')
            std::snprintf(renderer, sizeof(renderer), "%s",
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        const tavelin::PanelState state{fValues, tavelin::kKnobLayout, -1, 0};
        if (kind == Kind::Direct)
            fPainter.drawPanel(state, tavelin::PanelParts::All, static_cast<float>(getWidth()),
                               static_cast<float>(getHeight()));
        else if (kind != Kind::Empty)
            fFrame.draw(state, getWidth(), getHeight());
        ++framesDrawn;
    }

private:
    PanelFrame fFrame;
    PanelPainter fPainter{*this};
    float fValues[tavelin::kParameterCount];
};

// Draws `frames` frames and returns the CPU milliseconds per frame.
double measure(Application& app, FrameWindow& window, int frames)
{
    const double start = processCpuSeconds();
    for (int i = 0; i < frames && !app.isQuitting(); ++i) {
        const int drawn = window.framesDrawn;
        window.repaint();
        while (window.framesDrawn == drawn && !app.isQuitting())
            app.idle();
    }
    return 1000.0 * (processCpuSeconds() - start) / frames;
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

    constexpr uint kSizes[][2] = {{900, 650}, {1800, 1300}};
    constexpr const char* kClears[] = {"cleared", "no clear"};
    double best[2][2][4]; // size, clear, kind
    std::fill(&best[0][0][0], &best[0][0][0] + 16, 1e9);
    for (int round = 0; round < kRounds; ++round) {
        for (int s = 0; s < 2; ++s) {
            window.setSize(kSizes[s][0], kSizes[s][1]);
            while (window.getWidth() != kSizes[s][0] && !app.isQuitting())
                app.idle();
            for (int c = 0; c < 2; ++c) {
                tavelin::setPaintsWholeWindow(window, c == 1);
                for (int k = 0; k < 4; ++k) {
                    window.kind = kKinds[k];
                    measure(app, window, kWarmupFrames);
                    best[s][c][k] = std::min(best[s][c][k], measure(app, window, kMeasuredFrames));
                }
            }
        }
    }
    window.close();
    app.quit();

    std::printf("editor frame, CPU ms per frame (%s), best of %d rounds of %d frames\n", window.renderer,
                kRounds, kMeasuredFrames);
    std::printf("  %-10s %-9s %8s %8s %8s %8s\n", "size", "window", nameOf(Kind::Direct),
                nameOf(Kind::Cached), nameOf(Kind::Rebuilt), nameOf(Kind::Empty));
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c)
            std::printf("  %4ux%-5u %-9s %8.2f %8.2f %8.2f %8.2f\n", kSizes[s][0], kSizes[s][1], kClears[c],
                        best[s][c][0], best[s][c][1], best[s][c][2], best[s][c][3]);
    return 0;
}
