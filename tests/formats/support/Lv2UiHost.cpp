#include "Lv2UiHost.hpp"

#include "lv2/atom.h"
#include "lv2/parameters.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <cstring>

using namespace std::chrono;

namespace hollowtap::formats {

namespace {

void ignoreWrite(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*)
{
}

} // namespace

LV2_URID UridMap::map(const char* uri)
{
    return mapUri(this, uri);
}

LV2_URID UridMap::mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = static_cast<UridMap*>(handle)->fUris;
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID>(i + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

Lv2UiHost::~Lv2UiHost()
{
    close();
}

bool Lv2UiHost::open(const char* uiPath, const char* bundlePath, const char* uiUri, const char* pluginUri,
                     int width, int height, float scaleFactor, std::string& error)
{
    fLibrary = dlopen(uiPath, RTLD_NOW | RTLD_LOCAL);
    if (fLibrary == nullptr) {
        error = dlerror();
        return false;
    }
    auto descriptorAt = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(fLibrary, "lv2ui_descriptor"));
    if (descriptorAt == nullptr) {
        error = "no lv2ui_descriptor";
        return false;
    }
    for (uint32_t i = 0; (fDescriptor = descriptorAt(i)) != nullptr; ++i)
        if (std::strcmp(fDescriptor->URI, uiUri) == 0)
            break;
    if (fDescriptor == nullptr) {
        error = std::string("no UI ") + uiUri;
        return false;
    }
    if (!fWindow.open(width, height, "lv2 host", error))
        return false;

    fScaleFactor = scaleFactor;
    const LV2_URID atomFloat = fUrids.map(LV2_ATOM__Float);
    std::vector<LV2_Options_Option> options = {
        {LV2_OPTIONS_INSTANCE, 0, fUrids.map(LV2_PARAMETERS__sampleRate), sizeof(float), atomFloat,
         &fSampleRate},
    };
    if (scaleFactor > 0.0f)
        options.push_back({LV2_OPTIONS_INSTANCE, 0, fUrids.map(LV2_UI__scaleFactor), sizeof(float), atomFloat,
                           &fScaleFactor});
    options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    const LV2_Feature map{LV2_URID__map, &fUrids.feature};
    const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(fWindow.window())};
    const LV2_Feature idle{LV2_UI__idleInterface, nullptr};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, options.data()};
    const LV2_Feature* features[] = {&map, &parent, &idle, &optionsFeature, nullptr};

    LV2UI_Widget widget = nullptr;
    fHandle =
        fDescriptor->instantiate(fDescriptor, pluginUri, bundlePath, ignoreWrite, this, &widget, features);
    if (fHandle == nullptr) {
        error = "the UI could not be instantiated";
        return false;
    }
    fWidget = reinterpret_cast<unsigned long>(widget);
    fIdle = static_cast<const LV2UI_Idle_Interface*>(fDescriptor->extension_data(LV2_UI__idleInterface));
    fOptions = static_cast<const LV2_Options_Interface*>(fDescriptor->extension_data(LV2_OPTIONS__interface));
    if (fIdle == nullptr) {
        error = "the UI has no idle interface";
        return false;
    }
    fWindow.watchFrames();
    followWidgetSize();
    return true;
}

void Lv2UiHost::close()
{
    if (fHandle != nullptr)
        fDescriptor->cleanup(fHandle);
    fHandle = nullptr;
    fWindow.close();
    if (fLibrary != nullptr)
        dlclose(fLibrary);
    fLibrary = nullptr;
}

void Lv2UiHost::pump(milliseconds duration)
{
    const auto end = steady_clock::now() + duration;
    do {
        fIdle->idle(fHandle);
        fWindow.drainEvents();
        pollfd fd{fWindow.connectionFd(), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(kIdleInterval.count()));
        fWindow.drainEvents();
        followWidgetSize();
    } while (steady_clock::now() < end);
}

void Lv2UiHost::portEvent(uint32_t port, float value)
{
    fDescriptor->port_event(fHandle, port, sizeof(float), 0, &value);
}

bool Lv2UiHost::setScaleFactor(float scaleFactor)
{
    if (fOptions == nullptr)
        return false;
    fScaleFactor = scaleFactor;
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, fUrids.map(LV2_UI__scaleFactor), sizeof(float), fUrids.map(LV2_ATOM__Float),
         &fScaleFactor},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    return fOptions->set(fHandle, options) == LV2_OPTIONS_SUCCESS;
}

void Lv2UiHost::resizeWidget(int width, int height)
{
    auto* display = static_cast<Display*>(fWindow.display());
    if (display == nullptr || fWidget == 0)
        return;
    fWindow.resize(width, height);
    XResizeWindow(display, fWidget, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display);
}

void Lv2UiHost::followWidgetSize()
{
    auto* display = static_cast<Display*>(fWindow.display());
    XWindowAttributes ui{};
    XWindowAttributes host{};
    if (display == nullptr || fWidget == 0 || !XGetWindowAttributes(display, fWidget, &ui) ||
        !XGetWindowAttributes(display, fWindow.window(), &host))
        return;
    if (ui.width != host.width || ui.height != host.height)
        fWindow.resize(ui.width, ui.height);
}

} // namespace hollowtap::formats
