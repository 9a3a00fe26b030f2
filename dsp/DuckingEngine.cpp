#include "DuckingEngine.hpp"

namespace tavelin {

DuckingEngine::DuckingEngine() noexcept
{
    reset(48000.0);
}

void DuckingEngine::reset(double rate) noexcept
{
    sampleRate = (rate >= 8000.0 && rate < 1e300) ? rate : 48000.0;
    meters = MeterReadings{};
}

void DuckingEngine::process(const float* const* inputs, float* const* outputs, uint32_t frames) noexcept
{
    for (uint32_t ch = 0; ch < 2; ++ch) {
        const float* in = inputs != nullptr ? inputs[ch] : nullptr;
        for (uint32_t i = 0; i < frames; ++i)
            outputs[ch][i] = in != nullptr ? in[i] : 0.0f;
    }
    meters = MeterReadings{};
}

} // namespace tavelin
