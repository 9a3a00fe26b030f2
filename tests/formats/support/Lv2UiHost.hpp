// The plug-in's LV2 UI hosted as an LV2 host with an embedding window does it:
// the UI library loaded from the bundle, instantiated into an X window with the
// options a host passes (sample rate, and a scale factor when it knows one),
// its idle interface called every 16 ms, control port values sent to it. The
// host window keeps the size of the UI's own, as embedding hosts do.
// Compiled into the test programs that need it; DPF's copy of the LV2 headers
// serves the host side.
#pragma once

#include "EditorHost.hpp"

#include "lv2/options.h"
#include "lv2/ui.h"
#include "lv2/urid.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace hollowtap::formats {

// URIDs by position in a list, as simple hosts map them.
class UridMap {
public:
    LV2_URID map(const char* uri);
    LV2_URID_Map feature{this, &UridMap::mapUri};

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    std::vector<std::string> fUris;
};

class Lv2UiHost {
public:
    static constexpr std::chrono::milliseconds kIdleInterval{16};

    Lv2UiHost() = default;
    ~Lv2UiHost();
    Lv2UiHost(const Lv2UiHost&) = delete;
    Lv2UiHost& operator=(const Lv2UiHost&) = delete;

    // Loads uiPath (a UI library of the bundle at bundlePath) and instantiates
    // its UI uiUri for the plug-in pluginUri in a host window of width x
    // height; a scaleFactor above 0 goes with the options as ui:scaleFactor.
    // False, with error filled, when any step fails.
    bool open(const char* uiPath, const char* bundlePath, const char* uiUri, const char* pluginUri, int width,
              int height, float scaleFactor, std::string& error);
    void close();

    // The host's main loop for a while: the UI's idle call every 16 ms and the
    // window's events as they come.
    void pump(std::chrono::milliseconds duration);
    // A control port's value, as a host sends it after a cycle.
    void portEvent(uint32_t port, float value);
    // A new ui:scaleFactor through the UI's options interface; false when the
    // UI has none.
    bool setScaleFactor(float scaleFactor);
    // The host resizes the UI's window, as an embedding toolkit does when the
    // user resizes the host's.
    void resizeWidget(int width, int height);

    // The UI's own X window (the widget it returned).
    unsigned long widget() const noexcept { return fWidget; }
    host::HostWindow& hostWindow() noexcept { return fWindow; }

private:
    void followWidgetSize();

    void* fLibrary = nullptr;
    const LV2UI_Descriptor* fDescriptor = nullptr;
    LV2UI_Handle fHandle = nullptr;
    const LV2UI_Idle_Interface* fIdle = nullptr;
    const LV2_Options_Interface* fOptions = nullptr;
    unsigned long fWidget = 0;
    host::HostWindow fWindow;
    UridMap fUrids;
    float fSampleRate = 48000.0f;
    float fScaleFactor = 0.0f;
};

} // namespace hollowtap::formats
