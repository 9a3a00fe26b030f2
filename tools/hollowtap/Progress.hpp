// A one-line progress bar on standard error, shown only when that is a
// terminal and the work has already taken more than a moment. The line is
// cut to the terminal's width, so it never wraps onto a second line, and a
// terminal that knows no escape codes (TERM=dumb) is cleared with spaces.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace hollowtap {

class Progress {
public:
    // label: what is being done, e.g. "rendering track.wav".
    explicit Progress(std::string label);
    // Clears the bar if it was drawn.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // fraction: 0 to 1, none when the length of the work is not known;
    // seconds: how much audio is done. Cheap to call often; redraws a few times a second.
    void update(std::optional<double> fraction, double seconds);
    void finish();

private:
    using Clock = std::chrono::steady_clock;

    std::string fLabel;
    bool fEnabled;
    bool fDrawn = false;
    Clock::time_point fStarted = Clock::now();
    Clock::time_point fLastDrawn{};
};

} // namespace hollowtap
