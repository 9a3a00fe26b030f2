#include "LibraryMessages.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "OutputFile.hpp"

namespace hollowtap {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr const char kPrefix[] = "hollowtap: ";

// Only async-signal-safe state: descriptors and flags.
volatile std::sig_atomic_t gUserError = STDERR_FILENO;
volatile std::sig_atomic_t gRelayRead = -1; // the pipe's reading end, -1 when not relaying
volatile std::sig_atomic_t gAtLineStart = 1;

// An abort (std::terminate, a failed assertion) writes its reason to standard
// error just before the process dies: pass it on first.
extern "C" void onAbort(int number)
{
    passOnLibraryMessages();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

} // namespace

void relayLibraryMessages() noexcept
{
    if (kSanitized || gRelayRead >= 0)
        return;
    const int userError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (userError < 0)
        return;
    // Non-blocking, so that a library that prints more than the pipe holds
    // between two relays loses those lines instead of waiting for ever.
    int relay[2];
    if (::pipe2(relay, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(userError);
        return;
    }
    if (::dup2(relay[1], STDERR_FILENO) < 0) {
        ::close(relay[0]);
        ::close(relay[1]);
        ::close(userError);
        return;
    }
    ::close(relay[1]);
    gUserError = userError;
    gRelayRead = relay[0];
    struct sigaction action {};
    action.sa_handler = onAbort;
    ::sigaction(SIGABRT, &action, nullptr);
}

void passOnLibraryMessages() noexcept
{
    const int from = gRelayRead;
    if (from < 0)
        return;
    char bytes[4096];
    ssize_t got;
    while ((got = ::read(from, bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR)) {
        const char* start = bytes;
        const char* end = bytes + (got > 0 ? got : 0);
        while (start < end) {
            if (gAtLineStart)
                writeFully(gUserError, kPrefix, sizeof kPrefix - 1);
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end - start));
            const char* stop = newline != nullptr ? newline + 1 : end;
            writeFully(gUserError, start, static_cast<size_t>(stop - start));
            gAtLineStart = newline != nullptr ? 1 : 0;
            start = stop;
        }
    }
}

void endLibraryMessages() noexcept
{
    if (gRelayRead < 0)
        return;
    passOnLibraryMessages();
    if (!gAtLineStart)
        writeFully(gUserError, "\n", 1);
    const int userError = gUserError, relayRead = gRelayRead;
    ::dup2(userError, STDERR_FILENO);
    gUserError = STDERR_FILENO;
    gRelayRead = -1;
    ::close(relayRead);
    ::close(userError);
}

int userErrorDescriptor() noexcept
{
    return gUserError;
}

} // namespace hollowtap
