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

class EditorHost {
public:
    explicit EditorHost(PluginInstance& instance);
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // False when there is no X display (see error) or the plug-in has no editor.
    bool open(std::string& error);
    // Detaches the view and destroys the window; open() may follow again.
    void close();
    bool isOpen() const noexcept { return fAttached; }

    // Runs the run loop for the given time: due timers, ready descriptors and
    // the host window's own X events.
    void pump(std::chrono::steady_clock::duration duration);

    Steinberg::IPlugView* view() const noexcept { return fView.get(); }
    unsigned long window() const noexcept { return fWindow; }
    void* display() const noexcept { return fDisplay; }

    // Sizes the editor asked for through IPlugFrame::resizeView, in order.
    const std::vector<Steinberg::ViewRect>& resizeRequests() const noexcept;
    // The host side of a user resize: checkSizeConstraint, then the window and
    // onSize with the constrained rectangle, which is returned.
    Steinberg::ViewRect resizeFromHost(int width, int height);
    int registeredTimerCount() const noexcept;
    // Frames the editor has put on its window since open(), counted from X
    // DAMAGE reports (one per drawing request); 0 without that extension.
    // Counted while pump() runs.
    long framesShown() const noexcept;

private:
    void watchEditorFrames();

    PluginInstance& fInstance;
    Steinberg::IPtr<HostFrame> fFrame;
    Steinberg::IPtr<Steinberg::IPlugView> fView;
    void* fDisplay = nullptr;
    unsigned long fWindow = 0;
    bool fAttached = false;
};

} // namespace hollowtap::host
