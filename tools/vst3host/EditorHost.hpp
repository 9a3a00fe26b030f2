// Opens a plug-in's editor the way a Linux DAW does: an X11 window of the
// view's size as parent ("X11EmbedWindowID"), and a plug frame that also serves
// as the host run loop (Linux::IRunLoop) for the editor's timers and file
// descriptors. Nothing runs by itself: call pump() to deliver timers and events.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PluginInstance.hpp"
#include "pluginterfaces/gui/iplugview.h"

namespace hollowtap::host {

class HostFrame;

// A top-level X window on the host's own connection for an editor of any
// plug-in format to embed into, and a count of the frames the editor shows in
// it, from X DAMAGE reports on the window's children (one per drawing
// request).
class HostWindow {
public:
    HostWindow() = default;
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Maps a window at the root's origin; false without an X display.
    bool open(int width, int height, const char* title, std::string& error);
    void close();
    bool isOpen() const noexcept { return fDisplay != nullptr; }
    void resize(int width, int height);

    // Counts frames from now on, in the children the window has (the editor's
    // own window, once it has embedded); without the extension, none.
    void watchFrames();
    // Reads every event waiting on the connection, counting frames.
    void drainEvents();
    long framesShown() const noexcept { return fFramesShown; }

    void* display() const noexcept { return fDisplay; }
    unsigned long window() const noexcept { return fWindow; }
    int connectionFd() const noexcept;

private:
    void* fDisplay = nullptr;
    unsigned long fWindow = 0;
    int fDamageEventBase = -1; // -1 while frames are not watched
    long fFramesShown = 0;
};

class EditorHost {
public:
    explicit EditorHost(PluginInstance& instance);
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // False when there is no X display (see error) or the plug-in has no editor.
    // A content scale above 0 is given to the new view (IPlugViewContentScaleSupport)
    // before the host asks its size and attaches it, as a host on a HiDPI screen does.
    bool open(std::string& error, double contentScale = 0.0);
    // Detaches the view and destroys the window; open() may follow again.
    void close();
    bool isOpen() const noexcept { return fAttached; }

    // Runs the run loop for the given time: due timers, ready descriptors and
    // the host window's own X events.
    void pump(std::chrono::steady_clock::duration duration);

    Steinberg::IPlugView* view() const noexcept { return fView.get(); }
    // What the view's getSize() said before it was attached.
    const Steinberg::ViewRect& sizeBeforeAttached() const noexcept { return fSizeBeforeAttached; }
    // The host's content scale changes while the view is open (the window moved
    // to another screen); false when the view has no content scale support.
    bool setContentScale(double scale);
    unsigned long window() const noexcept { return fWindow.window(); }
    void* display() const noexcept { return fWindow.display(); }

    // Sizes the editor asked for through IPlugFrame::resizeView, in order.
    const std::vector<Steinberg::ViewRect>& resizeRequests() const noexcept;
    // The host side of a user resize: checkSizeConstraint, then the window and
    // onSize with the constrained rectangle, which is returned.
    Steinberg::ViewRect resizeFromHost(int width, int height);
    int registeredTimerCount() const noexcept;
    // Frames the editor has put on its window since open(), counted while
    // pump() runs (see HostWindow).
    long framesShown() const noexcept { return fWindow.framesShown(); }

private:
    PluginInstance& fInstance;
    HostWindow fWindow;
    Steinberg::IPtr<HostFrame> fFrame;
    Steinberg::IPtr<Steinberg::IPlugView> fView;
    Steinberg::ViewRect fSizeBeforeAttached;
    bool fAttached = false;
};

} // namespace hollowtap::host
