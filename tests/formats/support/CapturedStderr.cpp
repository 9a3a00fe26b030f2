/*
 * Sends the process's standard error into a temporary file for as long as the object lives, and
 * reads it back on request. The constructor saves a duplicate of the real descriptor and points
 * descriptor 2 at the file; the destructor points it back. If the file cannot be made, nothing is
 * redirected and text() says so.
 */
#include "CapturedStderr.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace hollowtap::formats {

CapturedStderr::CapturedStderr()
{
    // Output still buffered from before goes to the real standard error, not into the capture.
    std::fflush(stderr);
    char path[] = "/tmp/hollowtap-stderr-XXXXXX";
    fFile = mkstemp(path);
    if (fFile < 0)
        return;
    // Unlinked at once, the file has no name and disappears when its last descriptor closes.
    unlink(path);
    fSaved = dup(STDERR_FILENO);
    dup2(fFile, STDERR_FILENO);
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer's report ends the process: it must reach the real standard error.
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(fSaved)));
#endif
}

CapturedStderr::~CapturedStderr()
{
    std::fflush(stderr);
    if (fSaved >= 0) {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(STDERR_FILENO)));
#endif
        dup2(fSaved, STDERR_FILENO);
        close(fSaved);
    }
    if (fFile >= 0)
        close(fFile);
}

std::string CapturedStderr::text() const
{
    std::fflush(stderr);
    if (fFile < 0)
        return "(standard error could not be captured)";
    std::string out;
    char buffer[4096];
    // pread leaves the shared file offset alone, so later writes keep appending at the end and
    // each call rereads everything from offset zero.
    for (off_t at = 0;;) {
        const ssize_t n = pread(fFile, buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return out;
}

} // namespace hollowtap::formats
