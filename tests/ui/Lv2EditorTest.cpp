// The LV2 editor hosted as an LV2 host with an embedding window does it (see
// Lv2UiHost.hpp). Skipped without a display.
#include "Lv2UiHost.hpp"
#include "ParameterTable.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

using namespace std::chrono;
using hollowtap::formats::Lv2UiHost;

namespace {

constexpr const char* kUiUri = "urn:tavelin:hollowtap#DPF_UI";
constexpr const char* kPluginUri = "urn:tavelin:hollowtap";
// Four audio inputs and two outputs come first; parameter i is port 6 + i.
constexpr uint32_t kFirstParameterPort = 6;
constexpr milliseconds kIdleInterval = Lv2UiHost::kIdleInterval;

class Lv2Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        std::string error;
        ASSERT_TRUE(fHost.open(HOLLOWTAP_LV2_UI_PATH, HOLLOWTAP_LV2_BUNDLE_PATH, kUiUri, kPluginUri, 900, 650,
                               0.0f, error))
            << error;
    }

    void pump(milliseconds duration) { fHost.pump(duration); }

    bool pumpUntil(const std::function<bool()>& done, milliseconds timeout = milliseconds(3000))
    {
        const auto end = steady_clock::now() + timeout;
        while (!done() && steady_clock::now() < end)
            pump(kIdleInterval);
        return done();
    }

    // Pumps until the editor has drawn nothing for a quarter of a second.
    bool settles()
    {
        for (int attempt = 0; attempt < 40; ++attempt) {
            const long before = frames();
            pump(milliseconds(250));
            if (frames() == before)
                return true;
        }
        return false;
    }

    void portEvent(uint32_t parameter, float value)
    {
        fHost.portEvent(kFirstParameterPort + parameter, value);
    }

    long frames() { return fHost.hostWindow().framesShown(); }

private:
    Lv2UiHost fHost;
};

} // namespace

// A host that sends every control port's value each cycle, changed or not
// (jalv does), must not keep the editor drawing.
TEST_F(Lv2Editor, PortValuesTheEditorAlreadyHoldsDrawNothing)
{
    for (uint32_t i = 0; i < tavelin::kParameterCount; ++i)
        portEvent(i, tavelin::kParameterTable[i].def);
    ASSERT_TRUE(pumpUntil([&] { return frames() > 0; })) << "the editor shows itself";
    portEvent(tavelin::kInPeak, -12.0f);
    portEvent(tavelin::kThreshold, -40.0f);
    ASSERT_TRUE(settles());

    const long before = frames();
    for (int cycle = 0; cycle < 20; ++cycle) {
        portEvent(tavelin::kInPeak, -12.0f);
        portEvent(tavelin::kThreshold, -40.0f);
        portEvent(tavelin::kReduction, 0.0f);
        pump(kIdleInterval);
    }
    EXPECT_EQ(frames(), before) << "frames drawn for values the editor already held";

    portEvent(tavelin::kInPeak, -11.5f);
    EXPECT_TRUE(pumpUntil([&] { return frames() > before; })) << "a changed value is drawn";
}
