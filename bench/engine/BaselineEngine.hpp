// The engine of another commit, for comparisons in the same run: configure
// with -DHOLLOWTAP_BASELINE_DSP=<that commit's dsp/ folder> (for example from
// `git archive <commit> dsp | tar -x -C /tmp/baseline`). Its code is built in
// a namespace of its own, so this interface uses no type of the project.
#pragma once

#include <cstdint>

class BaselineEngine {
public:
    BaselineEngine();
    ~BaselineEngine();
    BaselineEngine(const BaselineEngine&) = delete;
    BaselineEngine& operator=(const BaselineEngine&) = delete;

    void setSettings(const float* values); // the 19 control values, by parameter index
    void reset(double sampleRate);
    void process(const float* const* inputs, float* const* outputs, uint32_t frames);
    float reductionMeter() const;

private:
    void* fEngine;
};
