// A freshly loaded bundle and instance for each test, as a DAW creates one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ParameterTable.hpp"
#include "Vst3Host.hpp"
#include "pluginterfaces/base/ustring.h"

namespace hollowtap::host::test {

using Steinberg::Vst::ParamID;

constexpr ParamID idOf(uint32_t index)
{
    return index + kParameterIdOffset;
}

// A VST3 text field as plain ASCII.
inline std::string ascii(const Steinberg::Vst::String128 text)
{
    char out[256]{};
    Steinberg::UString(const_cast<Steinberg::char16*>(text), 128).toAscii(out, sizeof(out));
    return out;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        module = PluginModule::load(HOLLOWTAP_BUNDLE_PATH, error);
        ASSERT_TRUE(module) << error;
        plugin = PluginInstance::create(module, error);
        ASSERT_TRUE(plugin) << error;
    }
    void TearDown() override
    {
        plugin.reset();
        module.reset();
    }

    // Sets up at the rate and block size and starts processing.
    void startAt(double sampleRate, int32_t maxBlock, bool sidechain = true)
    {
        if (sidechain) {
            ASSERT_EQ(plugin->setSidechainActive(true), Steinberg::kResultOk);
        }
        ASSERT_EQ(plugin->setupProcessing(sampleRate, maxBlock), Steinberg::kResultOk);
        ASSERT_EQ(plugin->start(), Steinberg::kResultOk);
    }

    // One block of silence at 48 kHz (starting processing if needed), so what the
    // host queued reaches the processor.
    void runSilentBlock(int32_t frames = 32)
    {
        if (!plugin->started()) {
            startAt(48000.0, std::max(frames, 32));
        }
        const std::vector<float> silence(static_cast<size_t>(frames), 0.0f);
        std::vector<float> outL(silence.size()), outR(silence.size());
        const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
        float* out[2] = {outL.data(), outR.data()};
        ASSERT_EQ(plugin->process(in, out, frames), Steinberg::kResultOk);
    }

    // An empty block, as hosts send while the transport stands still to hand
    // the processor the edits made meanwhile.
    void runEmptyBlock()
    {
        float* none[2] = {nullptr, nullptr};
        ASSERT_EQ(plugin->process(nullptr, none, 0), Steinberg::kResultOk);
    }

    std::shared_ptr<PluginModule> module;
    std::unique_ptr<PluginInstance> plugin;
};

} // namespace hollowtap::host::test
