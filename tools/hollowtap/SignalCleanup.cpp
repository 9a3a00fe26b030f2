#include "SignalCleanup.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "LibraryMessages.hpp"

namespace hollowtap {

namespace {

struct CaughtSignal {
    int number;
    const char* name;
};

// Every signal whose default action ends the process and that a handler may catch.
constexpr CaughtSignal kCaughtSignals[] = {
    {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"},     {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
    {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"},     {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},
    {SIGXCPU, "SIGXCPU"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
};

// A render has at most an audio file and a picture unfinished at once.
constexpr int kPartialSlots = 4;

struct PartialSlot {
    volatile std::sig_atomic_t used = 0;
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};

PartialSlot gPartials[kPartialSlots];
// What the handler says after "interrupted (SIGINT)"; rewritten only with signals held.
char gOutcome[4096] = "; no output written";
volatile std::sig_atomic_t gProgressShown = 0;
char gProgressClear[512] = "\r\033[K";
std::string gWrittenFiles; // never read by the handler

sigset_t caughtSet() noexcept
{
    sigset_t set;
    sigemptyset(&set);
    for (const CaughtSignal& caught : kCaughtSignals)
        sigaddset(&set, caught.number);
    return set;
}

// Only async-signal-safe calls from here on.
void writeToStandardError(const char* text) noexcept
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t wrote = ::write(userErrorDescriptor(), text, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        text += wrote;
        left -= static_cast<size_t>(wrote);
    }
}

extern "C" void onTerminatingSignal(int number)
{
    passOnLibraryMessages();
    for (PartialSlot& slot : gPartials)
        if (slot.used)
            ::unlinkat(slot.folder, slot.name, 0);
    if (gProgressShown)
        writeToStandardError(gProgressClear);
    const char* name = "a signal";
    for (const CaughtSignal& caught : kCaughtSignals)
        if (caught.number == number)
            name = caught.name;
    writeToStandardError("hollowtap: interrupted (");
    writeToStandardError(name);
    writeToStandardError(")");
    writeToStandardError(gOutcome);
    writeToStandardError("\n");
    // The signal stays held until the handler returns; then its default action ends the process.
    std::signal(number, SIG_DFL);
    std::raise(number);
}

} // namespace

void installSignalCleanup() noexcept
{
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    action.sa_mask = caughtSet();
    for (const CaughtSignal& caught : kCaughtSignals) {
        struct sigaction previous {};
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (::sigaction(caught.number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(caught.number, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

HeldSignals::HeldSignals() noexcept
{
    const sigset_t caught = caughtSet();
    ::pthread_sigmask(SIG_BLOCK, &caught, &fPrevious);
}

HeldSignals::~HeldSignals()
{
    ::pthread_sigmask(SIG_SETMASK, &fPrevious, nullptr);
}

int trackPartialFile(int folder, const std::string& name) noexcept
{
    if (name.size() > NAME_MAX)
        return -1;
    for (int slot = 0; slot < kPartialSlots; ++slot) {
        if (gPartials[slot].used)
            continue;
        gPartials[slot].folder = folder;
        std::memcpy(gPartials[slot].name, name.c_str(), name.size() + 1);
        gPartials[slot].used = 1;
        return slot;
    }
    return -1;
}

void untrackPartialFile(int slot) noexcept
{
    if (slot >= 0 && slot < kPartialSlots)
        gPartials[slot].used = 0;
}

void recordWrittenFile(const std::string& path)
{
    gWrittenFiles += (gWrittenFiles.empty() ? "" : ", ") + ("\"" + path + "\"");
    const std::string outcome = "; already written: " + gWrittenFiles;
    const HeldSignals held;
    const size_t length = std::min(outcome.size(), sizeof gOutcome - 1);
    std::memcpy(gOutcome, outcome.data(), length);
    gOutcome[length] = '\0';
}

std::string writtenFilesText()
{
    return gWrittenFiles.empty() ? std::string() : "; already written: " + gWrittenFiles;
}

void setProgressLineShown(bool shown, const std::string& clearText) noexcept
{
    const HeldSignals held;
    if (!clearText.empty()) {
        const size_t length = std::min(clearText.size(), sizeof gProgressClear - 1);
        std::memcpy(gProgressClear, clearText.data(), length);
        gProgressClear[length] = '\0';
    }
    gProgressShown = shown ? 1 : 0;
}

} // namespace hollowtap
