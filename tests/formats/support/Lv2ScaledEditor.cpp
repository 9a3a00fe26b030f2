// The LV2 bundle's editor in an embedding LV2 host that passes ui:scaleFactor
// at instantiation and changes it through the UI's options interface.
#include "ScaledEditor.hpp"

#include "Lv2UiHost.hpp"

#include <cmath>

namespace hollowtap::formats {

namespace {

constexpr const char* kPluginUri = "urn:tavelin:hollowtap";
constexpr const char* kUiUri = "urn:tavelin:hollowtap#DPF_UI";
// LV2 asks no size before the UI exists: the host window starts at the
// default size and follows the UI's.
constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 650;

class Lv2ScaledEditor final : public ScaledEditor {
public:
    bool open(double scale, std::string& error) override
    {
        const std::string bundle = std::string(HOLLOWTAP_LV2_BUNDLE) + "/";
        const std::string ui = bundle + "Tavelin-Hollowtap_ui.so";
        return fHost.open(ui.c_str(), bundle.c_str(), kUiUri, kPluginUri,
                          static_cast<int>(std::lround(kDefaultWidth * scale)),
                          static_cast<int>(std::lround(kDefaultHeight * scale)), static_cast<float>(scale),
                          error);
    }

    void pump(std::chrono::milliseconds duration) override { fHost.pump(duration); }

    unsigned long window() override { return fHost.widget(); }

    bool changeScale(double scale) override { return fHost.setScaleFactor(static_cast<float>(scale)); }

    bool resizeFromHost(int width, int height) override
    {
        fHost.resizeWidget(width, height);
        return true;
    }

private:
    Lv2UiHost fHost;
};

} // namespace

std::unique_ptr<ScaledEditor> makeLv2Editor()
{
    return std::make_unique<Lv2ScaledEditor>();
}

} // namespace hollowtap::formats
