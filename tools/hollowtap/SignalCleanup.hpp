// A terminating signal (Ctrl-C, a closed terminal, kill) may arrive while the
// tool waits on a file, renders or writes. Its handler removes the unfinished
// files itself, says what had already been written, and ends the process by
// the same signal, so the shell sees 128 + its number and a loop around the
// tool stops too. Nothing needs to unwind, so a read that never returns
// (a FIFO without a writer) cannot keep the tool alive.
#pragma once

#include <csignal>
#include <string>

namespace hollowtap {

// Catches the terminating signals and ignores SIGXFSZ, so that a file size
// limit reaches the writer as an error instead of ending the process.
void installSignalCleanup() noexcept;

// Holds the caught signals back in this thread while it lives. Threads started
// meanwhile inherit that, so only the main thread ever runs the handler, and a
// file is never created or renamed half-way through being tracked.
class HeldSignals {
public:
    HeldSignals() noexcept;
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t fPrevious;
};

// An unfinished file that the handler removes: `name` in the folder open as
// `folder`, so the removal follows the folder wherever it is moved. Call both
// with signals held. Returns a slot for untrackPartialFile, or -1 when every
// slot is in use.
int trackPartialFile(int folder, const std::string& name) noexcept;
void untrackPartialFile(int slot) noexcept;

// Files that this run has completed, for the handler's message and for errors
// that come after them.
void recordWrittenFile(const std::string& path);
// "" when nothing was written, else "; already written: "a.wav", "b.png"".
std::string writtenFilesText();

// Whether a progress bar is on the terminal's last line, and the text that
// clears it, for the handler to write before its message.
void setProgressLineShown(bool shown, const std::string& clearText = {}) noexcept;

} // namespace hollowtap
