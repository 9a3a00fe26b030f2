#include "Progress.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LibraryMessages.hpp"
#include "OutputFile.hpp"
#include "SignalCleanup.hpp"

namespace hollowtap {

namespace {
constexpr auto kQuietPeriod = std::chrono::milliseconds(400);
constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;
constexpr size_t kDefaultColumns = 80;

size_t terminalColumns()
{
    winsize size{};
    if (::ioctl(userErrorDescriptor(), TIOCGWINSZ, &size) == 0 && size.ws_col > 8)
        return size.ws_col;
    return kDefaultColumns;
}

// Back to the start of the line and blank it: an escape code where the
// terminal knows one, spaces where it does not.
std::string clearLineText()
{
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") != 0 && term[0] != '\0')
        return "\r\033[K";
    return "\r" + std::string(terminalColumns() - 1, ' ') + "\r";
}
void show(const std::string& text)
{
    writeFully(userErrorDescriptor(), text.data(), text.size());
}
} // namespace

Progress::Progress(std::string label)
    : fLabel(std::move(label)), fEnabled(::isatty(userErrorDescriptor()) == 1)
{
}

Progress::~Progress()
{
    finish();
}

void Progress::update(std::optional<double> fraction, double seconds)
{
    if (!fEnabled)
        return;
    const auto now = Clock::now();
    if (now - fStarted < kQuietPeriod || now - fLastDrawn < kRedrawPeriod)
        return;
    fLastDrawn = now;

    const double elapsed = std::chrono::duration<double>(now - fStarted).count();
    char numbers[64];
    std::string bar;
    if (fraction) {
        const double done = std::clamp(*fraction, 0.0, 1.0);
        const int filled = static_cast<int>(done * kBarWidth);
        bar = " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
        std::snprintf(numbers, sizeof numbers, " %3d%%  %.1f s", static_cast<int>(done * 100.0), elapsed);
    } else {
        std::snprintf(numbers, sizeof numbers, "  %.0f s of audio  %.1f s", seconds, elapsed);
    }
    // One column short of the width: writing into the last one wraps on some
    // terminals. A narrow terminal loses the bar first, then the label's end.
    const size_t width = terminalColumns() - 1;
    std::string line = fLabel + bar + numbers;
    if (line.size() > width)
        line = fLabel + numbers;
    if (line.size() > width) {
        const size_t keep = width > std::strlen(numbers) + 3 ? width - std::strlen(numbers) - 3 : 0;
        line = fLabel.substr(0, keep) + "..." + numbers;
    }
    line.resize(std::min(line.size(), width));
    const std::string clear = clearLineText();
    show(clear + line);
    fDrawn = true;
    setProgressLineShown(true, clear);
}

void Progress::finish()
{
    if (fDrawn) {
        show(clearLineText());
        fDrawn = false;
        setProgressLineShown(false);
    }
}

} // namespace hollowtap
