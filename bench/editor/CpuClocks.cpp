#include "CpuClocks.hpp"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace hollowtap::bench {
namespace {

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
}

// Sum over the process's threads of the nanoseconds on a CPU (schedstat's
// first field), finer than the clock ticks of /proc/<pid>/stat.
double processSecondsOf(int pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return -1;
    double total = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns)
            total += 1e-9 * static_cast<double>(ns);
    }
    closedir(dir);
    return total;
}

} // namespace

int xServerPid()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] != ':')
        return -1;
    const int number = std::atoi(display + 1);
    std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
    int pid = -1;
    if (!(lock >> pid))
        return -1;
    return pid;
}

CpuSample sampleCpu(pthread_t thread, int xPid)
{
    CpuSample s;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    s.processSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    s.minorFaults = usage.ru_minflt;
    clockid_t clock{};
    timespec t{};
    if (pthread_getcpuclockid(thread, &clock) == 0 && clock_gettime(clock, &t) == 0)
        s.threadSeconds = static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    if (xPid > 0)
        s.xServerSeconds = processSecondsOf(xPid);
    s.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return s;
}

std::string glRenderer()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return "no display";
    std::string name = "unknown";
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    if (XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes)) {
        XSetWindowAttributes wa{};
        wa.colormap = XCreateColormap(display, DefaultRootWindow(display), visual->visual, AllocNone);
        const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, visual->depth,
                                            InputOutput, visual->visual, CWColormap, &wa);
        if (GLXContext context = glXCreateContext(display, visual, nullptr, True)) {
            glXMakeCurrent(display, window, context);
            if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
                name = renderer;
            glXMakeCurrent(display, None, nullptr);
            glXDestroyContext(display, context);
        }
        XDestroyWindow(display, window);
        XFreeColormap(display, wa.colormap);
        XFree(visual);
    }
    XCloseDisplay(display);
    return name;
}

} // namespace hollowtap::bench
