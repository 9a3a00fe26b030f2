// What an X client outside the editor can learn of its window: its size, the
// size hints it gives a window manager (WM_NORMAL_HINTS) and its pixels.
#pragma once

#include "Palette.hpp"

#include <cstdint>
#include <vector>

namespace hollowtap::formats {

struct PixelSize {
    int width = 0;
    int height = 0;
};

struct SizeHints {
    bool hasMinimum = false;
    PixelSize minimum;
    bool hasAspect = false; // the ratio bounds below, as x / y
    PixelSize minAspect;
    PixelSize maxAspect;
};

// One grab of a window, 0xRRGGBB per pixel.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    // Black outside the image.
    tavelin::Rgb at(int x, int y) const;
};

class WindowProbe {
public:
    // On DISPLAY's server; connected() is false without one.
    WindowProbe();
    ~WindowProbe();
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    bool connected() const noexcept { return fDisplay != nullptr; }

    // Zero for a window that does not exist (any more).
    PixelSize size(unsigned long window);
    SizeHints hints(unsigned long window);
    // Empty when the window is not viewable whole on the screen.
    WindowImage grab(unsigned long window);
    // The first top-level window with that name, 0 for none.
    unsigned long topLevelNamed(const char* name);
    // The first child of a window (an embedded editor's own), 0 for none.
    unsigned long firstChild(unsigned long window);

private:
    void* fDisplay = nullptr;
};

} // namespace hollowtap::formats
