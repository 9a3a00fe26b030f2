#include "EditorHost.hpp"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace Steinberg;

namespace hollowtap::host {

namespace {

// Drops every entry registered for the handler and releases the references
// they held (after erasing, since a release may re-enter the run loop).
template <typename Entry, typename Handler>
Steinberg::tresult releaseEntriesOf(std::vector<Entry>& entries, Handler* handler)
{
    auto it =
        std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.handler == handler; });
    const bool found = it != entries.end();
    std::vector<Entry> removed(it, entries.end());
    entries.erase(it, entries.end());
    for (Entry& entry : removed)
        entry.handler->release();
    return found ? Steinberg::kResultTrue : Steinberg::kInvalidArgument;
}
using Clock = std::chrono::steady_clock;
} // namespace

// The plug frame and run loop the editor finds through its frame.
class HostFrame final : public IPlugFrame, public Linux::IRunLoop {
public:
    HostWindow* window = nullptr;
    std::vector<ViewRect> resizeRequests;

    struct Timer {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    struct Watch {
        Linux::IEventHandler* handler;
        int fd;
    };
    std::vector<Timer> timers;
    std::vector<Watch> watches;

    virtual ~HostFrame()
    {
        for (Timer& timer : timers)
            timer.handler->release();
        for (Watch& watch : watches)
            watch.handler->release();
    }

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        resizeRequests.push_back(*newSize);
        if (window != nullptr)
            window->resize(newSize->getWidth(), newSize->getHeight());
        view->onSize(newSize);
        return kResultTrue;
    }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        handler->addRef();
        watches.push_back({handler, fd});
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        return releaseEntriesOf(watches, handler);
    }

    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                     Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        handler->addRef();
        const std::chrono::milliseconds interval(std::max<Linux::TimerInterval>(milliseconds, 1));
        timers.push_back({handler, interval, Clock::now() + interval});
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        return releaseEntriesOf(timers, handler);
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, IPlugFrame)
        QUERY_INTERFACE(iid, obj, IPlugFrame::iid, IPlugFrame)
        QUERY_INTERFACE(iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++fRefCount; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --fRefCount;
        if (left == 0)
            delete this;
        return left;
    }

    // One round: ready descriptors (waiting at most until the next timer or the
    // deadline), then due timers. Handlers may register or unregister while
    // they run, so each round works on copies.
    void runOnce(Clock::time_point deadline)
    {
        Clock::time_point wake = deadline;
        for (const Timer& timer : timers)
            wake = std::min(wake, timer.due);

        std::vector<pollfd> fds;
        for (const Watch& watch : watches)
            fds.push_back({watch.fd, POLLIN, 0});
        if (window != nullptr && window->isOpen())
            fds.push_back({window->connectionFd(), POLLIN, 0});
        // To the nanosecond: a wait rounded down to whole milliseconds would spin
        // through the last one before every timer.
        const auto wait = std::max(Clock::duration::zero(), wake - Clock::now());
        const auto waitSeconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        const timespec timeout{static_cast<time_t>(waitSeconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(wait - waitSeconds).count())};
        ::ppoll(fds.data(), fds.size(), &timeout, nullptr);

        const std::vector<Watch> watchesNow = watches;
        for (size_t i = 0; i < watchesNow.size(); ++i) {
            if (fds[i].revents != 0 && isWatched(watchesNow[i].handler))
                watchesNow[i].handler->onFDIsSet(watchesNow[i].fd);
        }
        if (window != nullptr)
            window->drainEvents();

        const Clock::time_point now = Clock::now();
        std::vector<Linux::ITimerHandler*> due;
        for (Timer& timer : timers) {
            if (timer.due <= now) {
                due.push_back(timer.handler);
                timer.due = now + timer.interval;
            }
        }
        for (Linux::ITimerHandler* handler : due) {
            if (isTimer(handler))
                handler->onTimer();
        }
    }

private:
    bool isWatched(Linux::IEventHandler* handler) const
    {
        return std::any_of(watches.begin(), watches.end(),
                           [&](const Watch& w) { return w.handler == handler; });
    }
    bool isTimer(Linux::ITimerHandler* handler) const
    {
        return std::any_of(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.handler == handler; });
    }
    std::atomic<uint32> fRefCount{1};
};

EditorHost::EditorHost(PluginInstance& instance) : fInstance(instance)
{
}

namespace {

// A busy X server (a software renderer drawing for another client) can refuse
// a connection for a moment; a display that is really absent fails every try.
Display* openDisplay()
{
    if (std::getenv("DISPLAY") == nullptr)
        return nullptr;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

} // namespace

HostWindow::~HostWindow()
{
    close();
}

bool HostWindow::open(int width, int height, const char* title, std::string& error)
{
    close();
    Display* display = openDisplay();
    if (display == nullptr) {
        error = "no X display (is DISPLAY set?)";
        return false;
    }
    fDisplay = display;
    fWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                  static_cast<unsigned>(std::max(1, width)),
                                  static_cast<unsigned>(std::max(1, height)), 0, 0, 0);
    XStoreName(display, fWindow, title);
    XMapWindow(display, fWindow);
    XSync(display, False);
    return true;
}

void HostWindow::close()
{
    auto* display = static_cast<Display*>(fDisplay);
    if (display != nullptr) {
        if (fWindow != 0)
            XDestroyWindow(display, fWindow);
        XCloseDisplay(display);
    }
    fDisplay = nullptr;
    fWindow = 0;
    fDamageEventBase = -1;
    fFramesShown = 0;
}

void HostWindow::resize(int width, int height)
{
    auto* display = static_cast<Display*>(fDisplay);
    if (display == nullptr)
        return;
    XResizeWindow(display, fWindow, static_cast<unsigned>(std::max(1, width)),
                  static_cast<unsigned>(std::max(1, height)));
    XFlush(display);
}

void HostWindow::watchFrames()
{
    auto* display = static_cast<Display*>(fDisplay);
    int eventBase = 0;
    int errorBase = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &eventBase, &errorBase))
        return;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, fWindow, &root, &parent, &children, &count))
        return;
    // The server frees each damage object with its window.
    for (unsigned i = 0; i < count; ++i)
        XDamageCreate(display, children[i], XDamageReportRawRectangles);
    if (children != nullptr)
        XFree(children);
    XSync(display, False);
    fDamageEventBase = eventBase;
}

void HostWindow::drainEvents()
{
    auto* display = static_cast<Display*>(fDisplay);
    if (display == nullptr)
        return;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // One report per drawing request: its last rectangle.
        if (fDamageEventBase >= 0 && event.type == fDamageEventBase + XDamageNotify &&
            !reinterpret_cast<const XDamageNotifyEvent&>(event).more)
            ++fFramesShown;
    }
}

int HostWindow::connectionFd() const noexcept
{
    return fDisplay != nullptr ? ConnectionNumber(static_cast<Display*>(fDisplay)) : -1;
}

EditorHost::~EditorHost()
{
    close();
}

bool EditorHost::open(std::string& error, double contentScale)
{
    if (fAttached)
        return true;
    fView = fInstance.createView();
    if (!fView) {
        error = "the controller creates no editor view";
        close();
        return false;
    }
    if (fView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        error = "the editor does not support X11EmbedWindowID";
        close();
        return false;
    }

    // The view may refuse the scale before it is attached and still take it.
    if (contentScale > 0.0)
        setContentScale(contentScale);
    ViewRect size{};
    fView->getSize(&size);
    fSizeBeforeAttached = size;
    if (!fWindow.open(size.getWidth(), size.getHeight(), "hollowtap host", error)) {
        close();
        return false;
    }

    fFrame = owned(new HostFrame());
    fFrame->window = &fWindow;
    fView->setFrame(fFrame.get());
    if (fView->attached(reinterpret_cast<void*>(fWindow.window()), kPlatformTypeX11EmbedWindowID) !=
        kResultOk) {
        error = "the editor refuses to attach to the window";
        close();
        return false;
    }
    fAttached = true;
    fWindow.watchFrames();
    return true;
}

void EditorHost::close()
{
    if (fView) {
        if (fAttached)
            fView->removed();
        fView->setFrame(nullptr);
        fView = nullptr;
    }
    fAttached = false;
    fFrame = nullptr;
    fWindow.close();
}

void EditorHost::pump(std::chrono::steady_clock::duration duration)
{
    if (!fFrame)
        return;
    const Clock::time_point deadline = Clock::now() + duration;
    do {
        fFrame->runOnce(deadline);
    } while (Clock::now() < deadline);
}

bool EditorHost::setContentScale(double scale)
{
    if (!fView)
        return false;
    FUnknownPtr<IPlugViewContentScaleSupport> scaling(fView);
    if (!scaling)
        return false;
    scaling->setContentScaleFactor(static_cast<IPlugViewContentScaleSupport::ScaleFactor>(scale));
    return true;
}

const std::vector<ViewRect>& EditorHost::resizeRequests() const noexcept
{
    static const std::vector<ViewRect> none;
    return fFrame ? fFrame->resizeRequests : none;
}

ViewRect EditorHost::resizeFromHost(int width, int height)
{
    ViewRect rect(0, 0, width, height);
    if (!fView)
        return rect;
    if (fView->canResize() == kResultTrue)
        fView->checkSizeConstraint(&rect);
    fWindow.resize(rect.getWidth(), rect.getHeight());
    fView->onSize(&rect);
    return rect;
}

int EditorHost::registeredTimerCount() const noexcept
{
    return fFrame ? static_cast<int>(fFrame->timers.size()) : 0;
}

} // namespace hollowtap::host
