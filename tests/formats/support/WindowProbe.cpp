/*
 * Probes an editor's windows through an Xlib connection of its own, opened on DISPLAY. The
 * constructor installs an error handler that ignores every error, for the whole process, so a
 * vanished window just yields zero sizes, empty hints or an empty image. grab() reuses size() to
 * decide whether there is anything to read. topLevelNamed() and firstChild() walk the window tree
 * through one helper.
 */
#include "WindowProbe.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace hollowtap::formats {

namespace {

// A window gone in the meantime raises BadWindow or BadMatch: the probe then
// simply finds nothing, so the default handler, which exits, stays out.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

tavelin::Rgb WindowImage::at(int x, int y) const
{
    // Coordinates outside the image return black.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0};
    // The layout is row-major. The index is computed in size_t so large images do not overflow
    // int.
    const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    // For example, 0x336699 gives red 0x33, green 0x66 and blue 0x99; each cast keeps only the low
    // byte of its shift.
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}

WindowProbe::WindowProbe() : fDisplay(XOpenDisplay(nullptr))
{
    XSetErrorHandler(ignoreError);
}

WindowProbe::~WindowProbe()
{
    if (fDisplay != nullptr)
        XCloseDisplay(static_cast<Display*>(fDisplay));
}

PixelSize WindowProbe::size(unsigned long window)
{
    auto* display = static_cast<Display*>(fDisplay);
    XWindowAttributes attributes{};
    if (display == nullptr || window == 0 || !XGetWindowAttributes(display, window, &attributes))
        return {};
    return {attributes.width, attributes.height};
}

SizeHints WindowProbe::hints(unsigned long window)
{
    auto* display = static_cast<Display*>(fDisplay);
    SizeHints hints;
    XSizeHints x{};
    long supplied = 0;
    if (display == nullptr || window == 0 || !XGetWMNormalHints(display, window, &x, &supplied))
        return hints;
    // The minimum and the ratios are copied even when unset; the two flags say which values count.
    hints.hasMinimum = (x.flags & PMinSize) != 0;
    hints.minimum = {x.min_width, x.min_height};
    hints.hasAspect = (x.flags & PAspect) != 0;
    hints.minAspect = {x.min_aspect.x, x.min_aspect.y};
    hints.maxAspect = {x.max_aspect.x, x.max_aspect.y};
    return hints;
}

WindowImage WindowProbe::grab(unsigned long window)
{
    auto* display = static_cast<Display*>(fDisplay);
    WindowImage image;
    const PixelSize s = size(window);
    // This also covers a missing display, since size() returns zero without one.
    if (s.width <= 0 || s.height <= 0)
        return image;
    // XSync waits for the server to handle everything this connection has queued before the pixels
    // are read.
    XSync(display, False);
    XImage* x = XGetImage(display, window, 0, 0, static_cast<unsigned>(s.width),
                          static_cast<unsigned>(s.height), AllPlanes, ZPixmap);
    if (x == nullptr)
        return image;
    image.width = s.width;
    image.height = s.height;
    image.pixels.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    for (int y = 0; y < s.height; ++y)
        for (int px = 0; px < s.width; ++px)
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(px)] =
                static_cast<uint32_t>(XGetPixel(x, px, y)) & 0xFFFFFFu;
    XDestroyImage(x);
    return image;
}

namespace {

// The children of a window, bottom first.
std::vector<::Window> childrenOf(Display* display, ::Window window)
{
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::vector<::Window> list;
    if (display == nullptr || window == 0 || !XQueryTree(display, window, &root, &parent, &children, &count))
        return list;
    // XQueryTree lists children bottom of the stack first; its array is copied and then freed.
    list.assign(children, children + count);
    if (children != nullptr)
        XFree(children);
    return list;
}

} // namespace

unsigned long WindowProbe::topLevelNamed(const char* name)
{
    auto* display = static_cast<Display*>(fDisplay);
    if (display == nullptr)
        return 0;
    // Only direct children of the root are compared. With several windows of the same name, the
    // lowest in the stack wins.
    for (::Window w : childrenOf(display, DefaultRootWindow(display))) {
        char* windowName = nullptr;
        const bool named = XFetchName(display, w, &windowName) && windowName != nullptr;
        const bool found = named && std::strcmp(windowName, name) == 0;
        if (windowName != nullptr)
            XFree(windowName);
        if (found)
            return w;
    }
    return 0;
}

unsigned long WindowProbe::firstChild(unsigned long window)
{
    const std::vector<::Window> children = childrenOf(static_cast<Display*>(fDisplay), window);
    // With several children, the bottom-most one is returned.
    return children.empty() ? 0 : children.front();
}

} // namespace hollowtap::formats
