// The plug-in's editor opened by a host of each format at a given scale
// factor, brought the way that format brings it, on the X display DISPLAY
// names. One interface, so one test covers every format.
#pragma once

#include "PrivateDisplay.hpp"
#include "WindowProbe.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace hollowtap::formats {

// How the editor learns its scale factor.
enum class ScaleSource {
    Vst3BeforeAttached, // IPlugViewContentScaleSupport on the new view, before attached()
    Vst3AfterAttached,  // the same call on a view opened without one
    Lv2Option,          // ui:scaleFactor among the options at instantiation
    ClapSetScale,       // gui.set_scale() between gui.create() and gui.set_parent()
    StandaloneVariable, // DPF_SCALE_FACTOR in the standalone's environment
    StandaloneXftDpi,   // Xft.dpi in the display's resources, 96 per unit of scale
};

const char* nameOf(ScaleSource source);

class ScaledEditor {
public:
    virtual ~ScaledEditor() = default;

    // Opens the editor at `scale`; false with error filled when it cannot.
    virtual bool open(double scale, std::string& error) = 0;
    // The host's loop for a while: its timers, idle calls and X events.
    virtual void pump(std::chrono::milliseconds duration) = 0;
    // The X window the editor draws into, 0 until it exists.
    virtual unsigned long window() = 0;

    // The size the host was told before the editor existed, where the format
    // asks for one (VST3 getSize() before attached(), CLAP gui.get_size()).
    virtual std::optional<PixelSize> sizeBeforeOpening() const { return std::nullopt; }
    // A new scale factor from the host while the editor is open; false where
    // the format has no way to send one.
    virtual bool changeScale(double) { return false; }
    // The host resizes the editor, as when the user drags its window's corner.
    virtual bool resizeFromHost(int, int) { return false; }
};

// On `display`, whose resources the standalone's Xft.dpi case sets.
std::unique_ptr<ScaledEditor> makeScaledEditor(ScaleSource source, PrivateDisplay& display);

// The pieces, one per format.
std::unique_ptr<ScaledEditor> makeVst3Editor(bool scaleBeforeAttached);
std::unique_ptr<ScaledEditor> makeLv2Editor();
std::unique_ptr<ScaledEditor> makeClapEditor();
// Without a display the scale comes from DPF_SCALE_FACTOR, with one from its Xft.dpi.
std::unique_ptr<ScaledEditor> makeStandaloneEditor(PrivateDisplay* xftDpiDisplay);

} // namespace hollowtap::formats
