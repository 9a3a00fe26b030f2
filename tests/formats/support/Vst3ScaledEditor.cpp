// The VST3 bundle's editor in our VST3 host: the content scale reaches the view
// before it is attached (a host that knows its screen) or once it is open.
#include "ScaledEditor.hpp"

#include "Vst3Host.hpp"

namespace hollowtap::formats {

namespace {

// Wraps the module, the plug-in instance and the editor host. Its methods forward to EditorHost
// once open() has succeeded.
class Vst3ScaledEditor final : public ScaledEditor {
public:
    explicit Vst3ScaledEditor(bool scaleBeforeAttached) : fScaleBeforeAttached(scaleBeforeAttached) {}

    ~Vst3ScaledEditor() override
    {
        // The editor goes before the instance it was built on.
        fEditor.reset();
        fPlugin.reset();
    }

    bool open(double scale, std::string& error) override
    {
        auto module = host::PluginModule::load(HOLLOWTAP_VST3_BUNDLE, error);
        if (!module)
            return false;
        fPlugin = host::PluginInstance::create(module, error);
        if (!fPlugin)
            return false;
        fEditor = std::make_unique<host::EditorHost>(*fPlugin);
        // A scale of 0.0 is passed when the scale is to arrive after opening instead.
        if (!fEditor->open(error, fScaleBeforeAttached ? scale : 0.0))
            return false;
        if (!fScaleBeforeAttached) {
            // The open view runs the host loop for 50 ms first, so the scale reaches a view that
            // is already running.
            fEditor->pump(std::chrono::milliseconds(50));
            if (!fEditor->setContentScale(scale)) {
                error = "the view has no content scale support";
                return false;
            }
        }
        return true;
    }

    void pump(std::chrono::milliseconds duration) override { fEditor->pump(duration); }

    // The editor's own window is the first child of the host's window, or 0 while it has none.
    unsigned long window() override { return fProbe.firstChild(fEditor->window()); }

    std::optional<PixelSize> sizeBeforeOpening() const override
    {
        // Only the before-attached case asked for a size before opening.
        if (!fScaleBeforeAttached)
            return std::nullopt;
        const Steinberg::ViewRect& r = fEditor->sizeBeforeAttached();
        return PixelSize{r.getWidth(), r.getHeight()};
    }

    bool changeScale(double scale) override { return fEditor->setContentScale(scale); }

    bool resizeFromHost(int width, int height) override
    {
        // The host call returns nothing here, so success is always reported.
        fEditor->resizeFromHost(width, height);
        return true;
    }

private:
    const bool fScaleBeforeAttached;
    std::unique_ptr<host::PluginInstance> fPlugin;
    std::unique_ptr<host::EditorHost> fEditor;
    WindowProbe fProbe;
};

} // namespace

std::unique_ptr<ScaledEditor> makeVst3Editor(bool scaleBeforeAttached)
{
    return std::make_unique<Vst3ScaledEditor>(scaleBeforeAttached);
}

} // namespace hollowtap::formats
