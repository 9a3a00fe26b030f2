// A short scene that shows what ducking is for: a kick drum as the lead, a
// bass line and a pad as the track. The kick enters after two bars, so the
// first seconds let the bass be heard on its own.
#pragma once

#include <vector>

namespace hollowtap {

struct StereoSignal {
    std::vector<float> left, right;
};

struct DemoScene {
    int sampleRate = 48000;
    double kickEntrySeconds = 0.0; // when the kick starts
    StereoSignal lead;             // the kick
    StereoSignal track;            // bass and pad
};

DemoScene synthesiseDemoScene(int sampleRate);

} // namespace hollowtap
