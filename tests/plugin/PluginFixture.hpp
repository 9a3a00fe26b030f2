#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "TavelinPlugin.hpp"
#include "src/DistrhoPluginInternal.hpp"

START_NAMESPACE_DISTRHO

// Reaches the plug-in's private hand-off state for inspection.
struct TavelinPluginTestAccess {
    static tavelin::DuckingEngine& engine(Plugin* p) { return static_cast<TavelinPlugin*>(p)->fEngine; }
    static std::atomic<float>& stored(Plugin* p, uint32_t i)
    {
        return static_cast<TavelinPlugin*>(p)->fParameterValues[i];
    }
    static void publishMeters(Plugin* p) { static_cast<TavelinPlugin*>(p)->publishMeters(); }
    static void refreshSettings(Plugin* p) { static_cast<TavelinPlugin*>(p)->refreshSettings(); }
    static void set(Plugin* p, uint32_t i, float v)
    {
        static_cast<TavelinPlugin*>(p)->setParameterValue(i, v);
    }
    static float get(Plugin* p, uint32_t i) { return static_cast<TavelinPlugin*>(p)->getParameterValue(i); }
    static void loadProgram(Plugin* p, uint32_t i) { static_cast<TavelinPlugin*>(p)->loadProgram(i); }
    static void sampleRateChanged(Plugin* p, double r)
    {
        static_cast<TavelinPlugin*>(p)->sampleRateChanged(r);
    }
};

END_NAMESPACE_DISTRHO

namespace tavelin::test {

using Access = DISTRHO::TavelinPluginTestAccess;

// One plug-in instance as DPF's wrappers hold it.
class PluginFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DISTRHO::d_nextBufferSize = 512;
        DISTRHO::d_nextSampleRate = 48000.0;
        exporter = std::make_unique<DISTRHO::PluginExporter>(nullptr, nullptr, nullptr, nullptr);
        plugin = static_cast<DISTRHO::Plugin*>(exporter->getInstancePointer());
    }

    DuckingEngine& engine() { return Access::engine(plugin); }
    float value(uint32_t index) const { return exporter->getParameterValue(index); }
    // Direct calls on the plug-in, bypassing the exporter's own index checks.
    void set(uint32_t index, float v) { Access::set(plugin, index, v); }
    float get(uint32_t index) { return Access::get(plugin, index); }
    void loadProgram(uint32_t index) { Access::loadProgram(plugin, index); }

    std::unique_ptr<DISTRHO::PluginExporter> exporter;
    DISTRHO::Plugin* plugin = nullptr;
};

} // namespace tavelin::test
