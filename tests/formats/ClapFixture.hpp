// A freshly loaded CLAP plug-in and instance for each test, as a DAW creates
// one, through our own small CLAP host.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClapHost.hpp"
#include "FormatScene.hpp"

namespace hollowtap::formats {

class ClapTest : public ::testing::Test {
protected:
    static constexpr uint32_t kBlock = 256;

    void SetUp() override
    {
        std::string error;
        module = ClapModule::load(HOLLOWTAP_CLAP_FILE, error);
        ASSERT_TRUE(module) << error;
        plugin = ClapPlugin::create(module, error);
        ASSERT_TRUE(plugin) << error;
        ASSERT_NE(plugin->audioPorts(), nullptr);
        ASSERT_NE(plugin->params(), nullptr);
        ASSERT_NE(plugin->state(), nullptr);
    }

    std::unique_ptr<ClapPlugin> newInstance()
    {
        std::string error;
        auto instance = ClapPlugin::create(module, error);
        EXPECT_TRUE(instance) << error;
        return instance;
    }

    // The scene through the declared ports, in blocks of blockSize frames.
    static Rendering render(ClapPlugin& instance, const Scene& scene, uint32_t blockSize = kBlock)
    {
        return renderInBlocks(scene, blockSize,
                              [&](const float* const* in, float* const* outs, uint32_t frames) {
                                  EXPECT_TRUE(instance.process(in, outs, frames));
                              });
    }

    // One block of silence, so queued values reach the plug-in.
    static void runSilentBlock(ClapPlugin& instance)
    {
        std::vector<float> silence(kBlock, 0.0f), left(kBlock), right(kBlock);
        const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
        float* out[2] = {left.data(), right.data()};
        EXPECT_TRUE(instance.process(in, out, kBlock));
    }

    std::shared_ptr<ClapModule> module;
    std::unique_ptr<ClapPlugin> plugin;
};

} // namespace hollowtap::formats
