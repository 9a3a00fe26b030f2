// One plug-in instance as the renderer drives it, in the order a DAW does:
// choose a program, set values, start at a rate, process blocks, read the
// reduction meter. openBackend() is the one place that picks the implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace hollowtap {

class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    // What renders, for the summary (the bundle's path).
    virtual std::string description() const = 0;

    // Chooses a factory program on the controller; its values reach the processor.
    virtual void chooseProgram(uint32_t index) = 0;
    // Sets control `index` (0 to 18) to a plain value.
    virtual void setControl(uint32_t index, float value) = 0;
    // Activates processing at `sampleRate` with blocks of at most `maxFrames`.
    virtual void start(double sampleRate, uint32_t maxFrames) = 0;
    // inputs: main left, main right, sidechain left, sidechain right; outputs: left, right.
    virtual void process(float* const* inputs, float* const* outputs, uint32_t frames) = 0;
    // The plug-in's reduction meter after the last block, dB of cut.
    virtual float reductionMeter() const = 0;
    // The plug-in's detector meter after the last block: the detector input's
    // peak after key_gain and before the band filter, dB (floor -90).
    virtual float detectorPeakMeter() const = 0;
};

// The plug-in bundle at `bundlePath`. Throws CliError if it cannot be loaded.
std::unique_ptr<RenderBackend> openBackend(const std::string& bundlePath);

} // namespace hollowtap
