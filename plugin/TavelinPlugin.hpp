// The plug-in class DPF instantiates: identity, ports, parameters, programs
// and the per-block hand-off between the lock-free store and the engine.
#pragma once

#include <atomic>

#include "DistrhoPlugin.hpp"
#include "DuckingEngine.hpp"
#include "FactoryPrograms.hpp"

START_NAMESPACE_DISTRHO

class TavelinPlugin : public Plugin {
public:
    TavelinPlugin();

protected:
    const char* getLabel() const override;
    const char* getDescription() const override;
    const char* getMaker() const override;
    const char* getHomePage() const override;
    const char* getLicense() const override;
    uint32_t getVersion() const override;
    int64_t getUniqueId() const override;

    void initAudioPort(bool input, uint32_t index, AudioPort& port) override;
    void initParameter(uint32_t index, Parameter& parameter) override;
    void initProgramName(uint32_t index, String& programName) override;

    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;
    void loadProgram(uint32_t index) override;

    void activate() override;
    void run(const float** inputs, float** outputs, uint32_t frames) override;
    void sampleRateChanged(double newSampleRate) override;

private:
    // Copies the 19 stored controls into the engine's settings, validated again.
    void refreshSettings() noexcept;
    // Stores the engine's last readings as the four meter parameters, each
    // limited to its range.
    void publishMeters() noexcept;

    tavelin::DuckingEngine fEngine;
    std::atomic<float> fParameterValues[tavelin::kParameterCount];

    static_assert(std::atomic<float>::is_always_lock_free, "the store must never lock");

    friend struct TavelinPluginTestAccess; // unit tests inspect the hand-off

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TavelinPlugin)
};

END_NAMESPACE_DISTRHO
