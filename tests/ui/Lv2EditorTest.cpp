// The LV2 editor hosted as an LV2 host with an embedding window does it: the
// UI library loaded from the bundle, instantiated into an X window, its idle
// interface called every 16 ms and control port values sent to it. Skipped
// without a display.
#include "EditorHost.hpp"
#include "ParameterTable.hpp"

#include "lv2/atom.h"
#include "lv2/options.h"
#include "lv2/parameters.h"
#include "lv2/ui.h"
#include "lv2/urid.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono;

namespace {

constexpr const char* kUiUri = "urn:tavelin:hollowtap#DPF_UI";
// Four audio inputs and two outputs come first; parameter i is port 6 + i.
constexpr uint32_t kFirstParameterPort = 6;
constexpr milliseconds kIdleInterval{16};

// URIDs by position in a list, as simple hosts map them.
class UridMap {
public:
    LV2_URID_Map feature{this, &UridMap::map};

private:
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& uris = static_cast<UridMap*>(handle)->fUris;
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    std::vector<std::string> fUris;
};

class Lv2Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        fLibrary = dlopen(HOLLOWTAP_LV2_UI_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(fLibrary, nullptr) << dlerror();
        auto descriptorAt = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(fLibrary, "lv2ui_descriptor"));
        ASSERT_NE(descriptorAt, nullptr);
        for (uint32_t i = 0; (fDescriptor = descriptorAt(i)) != nullptr; ++i)
            if (std::strcmp(fDescriptor->URI, kUiUri) == 0)
                break;
        ASSERT_NE(fDescriptor, nullptr) << "no UI " << kUiUri;

        std::string error;
        ASSERT_TRUE(fWindow.open(900, 650, "lv2 host", error)) << error;

        fSampleRate = 48000.0f;
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, fUrids.feature.map(fUrids.feature.handle, LV2_PARAMETERS__sampleRate),
             sizeof(float), fUrids.feature.map(fUrids.feature.handle, LV2_ATOM__Float), &fSampleRate},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        const LV2_Feature map{LV2_URID__map, &fUrids.feature};
        const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(fWindow.window())};
        const LV2_Feature idle{LV2_UI__idleInterface, nullptr};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
        const LV2_Feature* features[] = {&map, &parent, &idle, &optionsFeature, nullptr};

        LV2UI_Widget widget = nullptr;
        fHandle = fDescriptor->instantiate(fDescriptor, "urn:tavelin:hollowtap", HOLLOWTAP_LV2_BUNDLE_PATH,
                                           &Lv2Editor::write, this, &widget, features);
        ASSERT_NE(fHandle, nullptr);
        fIdle = static_cast<const LV2UI_Idle_Interface*>(fDescriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(fIdle, nullptr);
        fWindow.watchFrames();
    }

    void TearDown() override
    {
        if (fHandle != nullptr)
            fDescriptor->cleanup(fHandle);
        fWindow.close();
        if (fLibrary != nullptr)
            dlclose(fLibrary);
    }

    // The host's main loop: the UI's idle call every 16 ms, and the window's
    // events as they come.
    void pump(milliseconds duration)
    {
        const auto end = steady_clock::now() + duration;
        while (steady_clock::now() < end) {
            fIdle->idle(fHandle);
            fWindow.drainEvents();
            pollfd fd{fWindow.connectionFd(), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(kIdleInterval.count()));
            fWindow.drainEvents();
        }
    }

    bool pumpUntil(const std::function<bool()>& done, milliseconds timeout = milliseconds(3000))
    {
        const auto end = steady_clock::now() + timeout;
        while (!done() && steady_clock::now() < end)
            pump(kIdleInterval);
        return done();
    }

    // Pumps until the editor has drawn nothing for a quarter of a second.
    bool settles()
    {
        for (int attempt = 0; attempt < 40; ++attempt) {
            const long before = frames();
            pump(milliseconds(250));
            if (frames() == before)
                return true;
        }
        return false;
    }

    void portEvent(uint32_t parameter, float value)
    {
        fDescriptor->port_event(fHandle, kFirstParameterPort + parameter, sizeof(float), 0, &value);
    }

    long frames() const { return fWindow.framesShown(); }

private:
    static void write(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

    void* fLibrary = nullptr;
    const LV2UI_Descriptor* fDescriptor = nullptr;
    LV2UI_Handle fHandle = nullptr;
    const LV2UI_Idle_Interface* fIdle = nullptr;
    hollowtap::host::HostWindow fWindow;
    UridMap fUrids;
    float fSampleRate = 0;
};

} // namespace

// A host that sends every control port's value each cycle, changed or not
// (jalv does), must not keep the editor drawing.
TEST_F(Lv2Editor, PortValuesTheEditorAlreadyHoldsDrawNothing)
{
    for (uint32_t i = 0; i < tavelin::kParameterCount; ++i)
        portEvent(i, tavelin::kParameterTable[i].def);
    ASSERT_TRUE(pumpUntil([&] { return frames() > 0; })) << "the editor shows itself";
    portEvent(tavelin::kInPeak, -12.0f);
    portEvent(tavelin::kThreshold, -40.0f);
    ASSERT_TRUE(settles());

    const long before = frames();
    for (int cycle = 0; cycle < 20; ++cycle) {
        portEvent(tavelin::kInPeak, -12.0f);
        portEvent(tavelin::kThreshold, -40.0f);
        portEvent(tavelin::kReduction, 0.0f);
        pump(kIdleInterval);
    }
    EXPECT_EQ(frames(), before) << "frames drawn for values the editor already held";

    portEvent(tavelin::kInPeak, -11.5f);
    EXPECT_TRUE(pumpUntil([&] { return frames() > before; })) << "a changed value is drawn";
}
