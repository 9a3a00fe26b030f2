// A one-line progress bar on standard error, shown only when that is a
// terminal and the work has already taken more than a moment.
#pragma once

#include <chrono>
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

    // fraction: 0 to 1. Cheap to call often; redraws a few times a second.
    void update(double fraction);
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
