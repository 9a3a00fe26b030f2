// Renders through the plug-in's engine directly, validating values as the
// plug-in does; stands in until the project's VST3 host loads the bundle.
#include <algorithm>
#include <cmath>

#include "DuckingEngine.hpp"
#include "FactoryPrograms.hpp"
#include "RenderBackend.hpp"

namespace hollowtap {

namespace {

class EngineBackend final : public RenderBackend {
public:
    explicit EngineBackend(std::string bundlePath) : fBundlePath(std::move(bundlePath)) {}

    std::string description() const override { return fBundlePath; }

    void chooseProgram(uint32_t index) override
    {
        if (index >= tavelin::kProgramCount)
            return;
        for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i)
            setControl(i, tavelin::kFactoryPrograms[index].values[i]);
    }

    void setControl(uint32_t index, float value) override
    {
        if (index < tavelin::kInputParameterCount && std::isfinite(value))
            fEngine.settings[index] = tavelin::clampParameterValue(index, value);
    }

    void start(double sampleRate, uint32_t) override { fEngine.reset(sampleRate); }

    void process(float* const* inputs, float* const* outputs, uint32_t frames) override
    {
        const float* const constInputs[4] = {inputs[0], inputs[1], inputs[2], inputs[3]};
        fEngine.process(constInputs, outputs, frames);
    }

    float reductionMeter() const override { return fEngine.meters.reduction; }

private:
    std::string fBundlePath;
    tavelin::DuckingEngine fEngine;
};

} // namespace

std::unique_ptr<RenderBackend> openBackend(const std::string& bundlePath)
{
    return std::make_unique<EngineBackend>(bundlePath);
}

} // namespace hollowtap
