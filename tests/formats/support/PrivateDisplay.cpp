/*
 * Starts a private Xvfb server and points DISPLAY at it for as long as the object lives. start()
 * spawns Xvfb with -displayfd on a pipe and reads back the display number it picks. It then saves
 * the old DISPLAY and sets the new one; the destructor stops the server and puts DISPLAY back.
 * setResources() opens a short-lived connection of its own to replace the root window's resource
 * database.
 */
#include "PrivateDisplay.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace hollowtap::formats {

namespace {

// Xvfb writes into this descriptor, so it is the descriptor the pipe's write end is duplicated to
// in the child.
constexpr int kDisplayFd = 3; // where Xvfb writes its display number
constexpr int kStartTimeoutMs = 15000;

// Reads the display number Xvfb writes once it accepts connections.
std::string readDisplayNumber(int fd)
{
    std::string number;
    // Each byte gets its own 15 s wait. For example, "7\n" gives "7". A timeout, an error or end
    // of file (Xvfb exited and the write end closed) gives an empty string.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kStartTimeoutMs) <= 0)
            return {};
        char c = 0;
        if (read(fd, &c, 1) != 1)
            return {};
        if (c == '\n')
            return number;
        number += c;
    }
}

} // namespace

std::unique_ptr<PrivateDisplay> PrivateDisplay::start(int width, int height, std::string& error)
{
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. Only the dup2 copy on descriptor 3 survives
    // the exec, because a duplicated descriptor does not inherit the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = "no pipe";
        return nullptr;
    }
    // For example, 800 and 600 give "800x600x24", a 24-bit screen.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset: the server keeps its resources when its last client leaves.
    const std::vector<std::string> argv = {"Xvfb",      "-displayfd", std::to_string(kDisplayFd),
                                           "-screen",   "0",          screen,
                                           "-nolisten", "tcp",        "-noreset"};
    // posix_spawnp takes non-const char pointers but does not write through them. The strings in
    // argv must outlive the spawn call.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must close here. Otherwise a dead Xvfb would never
    // produce end of file, and the read would always wait out the timeout.
    close(pipeFds[1]);

    std::unique_ptr<PrivateDisplay> display(new PrivateDisplay);
    if (spawned != 0) {
        close(pipeFds[0]);
        error = "cannot run Xvfb (install the xvfb package)";
        return nullptr;
    }
    // It is set before the display number is read, so an early return destroys the object and the
    // destructor stops the spawned Xvfb.
    display->fPid = pid;
    const std::string number = readDisplayNumber(pipeFds[0]);
    close(pipeFds[0]);
    if (number.empty()) {
        error = "Xvfb did not come up";
        return nullptr;
    }
    display->fName = ":" + number;
    if (const char* previous = std::getenv("DISPLAY")) {
        display->fHadDisplay = true;
        display->fPreviousDisplay = previous;
    }
    setenv("DISPLAY", display->fName.c_str(), 1);
    return display;
}

PrivateDisplay::~PrivateDisplay()
{
    if (fPid > 0) {
        // waitpid after SIGTERM reaps the child, so no zombie stays behind.
        kill(fPid, SIGTERM);
        waitpid(fPid, nullptr, 0);
    }
    if (fHadDisplay)
        setenv("DISPLAY", fPreviousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

bool PrivateDisplay::setResources(const std::string& resources)
{
    Display* display = XOpenDisplay(fName.c_str());
    if (display == nullptr)
        return false;
    const Window root = DefaultRootWindow(display);
    if (resources.empty())
        XDeleteProperty(display, root, XA_RESOURCE_MANAGER);
    else
        XChangeProperty(display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.c_str()),
                        static_cast<int>(resources.size()));
    // XSync waits until the server has applied the change, so a client started afterwards reads
    // the new resources.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace hollowtap::formats
