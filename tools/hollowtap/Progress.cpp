#include "Progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "SignalCleanup.hpp"

namespace hollowtap {

namespace {
constexpr auto kQuietPeriod = std::chrono::milliseconds(400);
constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;
} // namespace

Progress::Progress(std::string label) : fLabel(std::move(label)), fEnabled(::isatty(STDERR_FILENO) == 1)
{
}

Progress::~Progress()
{
    finish();
}

void Progress::update(double fraction)
{
    if (!fEnabled)
        return;
    const auto now = Clock::now();
    if (now - fStarted < kQuietPeriod || now - fLastDrawn < kRedrawPeriod)
        return;
    fLastDrawn = now;
    fraction = std::clamp(fraction, 0.0, 1.0);

    char bar[kBarWidth + 1];
    const int filled = static_cast<int>(fraction * kBarWidth);
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    const double elapsed = std::chrono::duration<double>(now - fStarted).count();
    std::fprintf(stderr, "\r\033[K%s [%s] %3d%%  %.1f s", fLabel.c_str(), bar,
                 static_cast<int>(fraction * 100.0), elapsed);
    std::fflush(stderr);
    fDrawn = true;
    setProgressLineShown(true);
}

void Progress::finish()
{
    if (fDrawn) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        fDrawn = false;
        setProgressLineShown(false);
    }
}

} // namespace hollowtap
