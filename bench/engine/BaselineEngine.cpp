// Built with the other commit's dsp/ headers and `tavelin` renamed, like its
// sources.
#include "BaselineEngine.hpp"

#include "DuckingEngine.hpp"

namespace {

tavelin::DuckingEngine& engineOf(void* engine)
{
    return *static_cast<tavelin::DuckingEngine*>(engine);
}

} // namespace

BaselineEngine::BaselineEngine() : fEngine(new tavelin::DuckingEngine)
{
}

BaselineEngine::~BaselineEngine()
{
    delete &engineOf(fEngine);
}

void BaselineEngine::setSettings(const float* values)
{
    for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i)
        engineOf(fEngine).settings[i] = values[i];
}

void BaselineEngine::reset(double sampleRate)
{
    engineOf(fEngine).reset(sampleRate);
}

void BaselineEngine::process(const float* const* inputs, float* const* outputs, uint32_t frames)
{
    engineOf(fEngine).process(inputs, outputs, frames);
}

float BaselineEngine::reductionMeter() const
{
    return engineOf(fEngine).meters.reduction;
}
