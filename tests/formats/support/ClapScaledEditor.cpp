// The CLAP plug-in's editor embedded by a CLAP host in the order the GUI
// extension lays down: create, set_scale, get_size, set_parent, show; the
// host offers its GUI and timer extensions, resizes its window when the editor
// asks, and runs the editor's timers from its loop.
#include "ScaledEditor.hpp"

#include "ClapHost.hpp"
#include "EditorHost.hpp"

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace std::chrono;

namespace hollowtap::formats {

namespace {

class ClapScaledEditor final : public ScaledEditor, private ClapHostExtensions {
public:
    ~ClapScaledEditor() override
    {
        if (fGui != nullptr && fCreated)
            fGui->destroy(fPlugin->plugin());
        fWindow.close();
        fPlugin.reset();
    }

    bool open(double scale, std::string& error) override
    {
        auto module = ClapModule::load(HOLLOWTAP_CLAP_FILE, error);
        if (!module)
            return false;
        fPlugin = ClapPlugin::create(module, error);
        if (!fPlugin)
            return false;
        fPlugin->offerExtensions(this);
        const clap_plugin_t* p = fPlugin->plugin();
        fGui = static_cast<const clap_plugin_gui_t*>(p->get_extension(p, CLAP_EXT_GUI));
        fTimers =
            static_cast<const clap_plugin_timer_support_t*>(p->get_extension(p, CLAP_EXT_TIMER_SUPPORT));
        if (fGui == nullptr || !fGui->is_api_supported(p, CLAP_WINDOW_API_X11, false)) {
            error = "no embeddable X11 GUI";
            return false;
        }
        if (!(fCreated = fGui->create(p, CLAP_WINDOW_API_X11, false))) {
            error = "gui.create failed";
            return false;
        }
        if (!fGui->set_scale(p, scale)) {
            error = "gui.set_scale refused";
            return false;
        }
        uint32_t width = 0;
        uint32_t height = 0;
        if (!fGui->get_size(p, &width, &height)) {
            error = "gui.get_size failed";
            return false;
        }
        fSizeBeforeOpening = PixelSize{static_cast<int>(width), static_cast<int>(height)};
        if (!fWindow.open(static_cast<int>(width), static_cast<int>(height), "clap host", error))
            return false;
        clap_window_t parent{};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = fWindow.window();
        if (!fGui->set_parent(p, &parent) || !fGui->show(p)) {
            error = "gui.set_parent or gui.show failed";
            return false;
        }
        return true;
    }

    void pump(milliseconds duration) override
    {
        const auto end = steady_clock::now() + duration;
        do {
            const auto now = steady_clock::now();
            auto wake = end;
            for (Timer& timer : fTimerList) {
                if (timer.due <= now) {
                    timer.due = now + timer.period;
                    if (fTimers != nullptr)
                        fTimers->on_timer(fPlugin->plugin(), timer.id);
                }
                wake = std::min(wake, timer.due);
            }
            fWindow.drainEvents();
            const auto wait = duration_cast<milliseconds>(wake - steady_clock::now()).count();
            pollfd fd{fWindow.connectionFd(), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(std::max<long>(wait, 1)));
        } while (steady_clock::now() < end);
    }

    unsigned long window() override { return fProbe.firstChild(fWindow.window()); }

    std::optional<PixelSize> sizeBeforeOpening() const override { return fSizeBeforeOpening; }

    bool changeScale(double scale) override { return fGui->set_scale(fPlugin->plugin(), scale); }

    bool resizeFromHost(int width, int height) override
    {
        auto w = static_cast<uint32_t>(width);
        auto h = static_cast<uint32_t>(height);
        const clap_plugin_t* p = fPlugin->plugin();
        if (!fGui->adjust_size(p, &w, &h))
            return false;
        fWindow.resize(static_cast<int>(w), static_cast<int>(h));
        return fGui->set_size(p, w, h);
    }

private:
    struct Timer {
        clap_id id;
        milliseconds period;
        steady_clock::time_point due;
    };

    const void* extension(const char* id) override
    {
        if (std::strcmp(id, CLAP_EXT_GUI) == 0)
            return &kHostGui;
        if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
            return &kHostTimers;
        return nullptr;
    }

    static ClapScaledEditor* self(const clap_host_t* host)
    {
        return static_cast<ClapScaledEditor*>(ClapPlugin::extensionsOf(host));
    }

    // The editor asks for a new size: the host window takes it.
    static bool requestResize(const clap_host_t* host, uint32_t width, uint32_t height)
    {
        self(host)->fWindow.resize(static_cast<int>(width), static_cast<int>(height));
        return true;
    }

    static bool registerTimer(const clap_host_t* host, uint32_t period, clap_id* id)
    {
        ClapScaledEditor* editor = self(host);
        *id = editor->fNextTimerId++;
        editor->fTimerList.push_back({*id, milliseconds(period), steady_clock::now() + milliseconds(period)});
        return true;
    }

    static bool unregisterTimer(const clap_host_t* host, clap_id id)
    {
        auto& timers = self(host)->fTimerList;
        const auto before = timers.size();
        timers.erase(
            std::remove_if(timers.begin(), timers.end(), [id](const Timer& t) { return t.id == id; }),
            timers.end());
        return timers.size() != before;
    }

    static constexpr clap_host_gui_t kHostGui{
        [](const clap_host_t*) {},
        requestResize,
        [](const clap_host_t*) { return true; },
        [](const clap_host_t*) { return true; },
        [](const clap_host_t*, bool) {},
    };
    static constexpr clap_host_timer_support_t kHostTimers{registerTimer, unregisterTimer};

    std::unique_ptr<ClapPlugin> fPlugin;
    const clap_plugin_gui_t* fGui = nullptr;
    const clap_plugin_timer_support_t* fTimers = nullptr;
    bool fCreated = false;
    std::optional<PixelSize> fSizeBeforeOpening;
    host::HostWindow fWindow;
    std::vector<Timer> fTimerList;
    clap_id fNextTimerId = 1;
    WindowProbe fProbe;
};

} // namespace

std::unique_ptr<ScaledEditor> makeClapEditor()
{
    return std::make_unique<ClapScaledEditor>();
}

} // namespace hollowtap::formats
