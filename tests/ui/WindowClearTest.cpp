// A window whose top-level widget paints all of it is not cleared before each
// frame, and the panel, which paints every pixel, looks the same without the
// clear whatever the window held before. The program is linked with
// --wrap=glClear, so every clear passes through the counter below.
#include "PanelWindow.hpp"

using namespace tavelin;
using namespace tavelin::panel_window_test;

namespace {

int gWindowClears = 0; // clears of the window's own framebuffer

} // namespace

extern "C" void __real_glClear(GLbitfield mask);

extern "C" void __wrap_glClear(GLbitfield mask)
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0 && (mask & GL_COLOR_BUFFER_BIT) != 0)
        ++gWindowClears;
    __real_glClear(mask);
}

using WindowClear = PanelWindowTest;

TEST_F(WindowClear, WidgetPaintingTheWholeWindowIsNotClearedFirst)
{
    constexpr int kFrames = 5;
    for (const bool paintsWhole : {false, true}) {
        tavelin::setPaintsWholeWindow(*window, paintsWhole);
        draw(PanelWindow::Drawing::Layered); // a frame already asked for may still come
        gWindowClears = 0;
        for (int i = 0; i < kFrames; ++i)
            draw(PanelWindow::Drawing::Layered);
        EXPECT_EQ(gWindowClears, paintsWhole ? 0 : kFrames) << (paintsWhole ? "painted whole" : "default");
    }
}

TEST_F(WindowClear, PanelWithoutTheClearIsThePanelWithIt)
{
    const uint sizes[][2] = {{900, 650}, {721, 521}};
    for (const auto& size : sizes) {
        resize(size[0], size[1]);
        for (const auto drawing : {PanelWindow::Drawing::Direct, PanelWindow::Drawing::Layered}) {
            tavelin::setPaintsWholeWindow(*window, false);
            const std::vector<uint8_t> cleared = draw(drawing);

            // Both buffers of the window hold another picture, then the panel
            // is drawn over it without a clear.
            tavelin::setPaintsWholeWindow(*window, true);
            draw(PanelWindow::Drawing::Other);
            draw(PanelWindow::Drawing::Other);
            const Difference d = compare(cleared, draw(drawing));
            EXPECT_EQ(d.pixels, 0) << (drawing == PanelWindow::Drawing::Direct ? "direct" : "layered")
                                   << " at " << size[0] << " x " << size[1] << ", by up to " << d.largest
                                   << " levels";
        }
    }
}
