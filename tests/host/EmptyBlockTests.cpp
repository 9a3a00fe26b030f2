// Hosts hand the processor the edits made while the transport stands still in
// empty blocks (0 frames). Those edits must reach the processor, or the project
// saved next misses them.
#include "HostFixture.hpp"
#include "ProjectState.hpp"

#include <functional>
#include <utility>

using namespace Steinberg;

namespace hollowtap::host::test {
namespace {

using EmptyBlockTest = HostTest;

TEST_F(EmptyBlockTest, EditsFlushedWithAnEmptyBlockAreSaved)
{
    struct Case {
        const char* kind;
        std::function<void(PluginInstance&)> edit;
        std::vector<std::pair<const char*, const char*>> saved; // symbol, text
    };
    const Case cases[] = {
        {"knob",
         [](PluginInstance& p) { p.setPlain(idOf(tavelin::kThreshold), -40.0); },
         {{"threshold", "-40"}}},
        {"switch", [](PluginInstance& p) { p.setPlain(idOf(tavelin::kMonitor), 2.0); }, {{"monitor", "2"}}},
        {"bypass", [](PluginInstance& p) { p.setPlain(idOf(tavelin::kBypass), 1.0); }, {{"bypass", "1"}}},
        // The controller loads the program; the host passes its values on.
        {"program",
         [](PluginInstance& p) { p.selectProgram(3); },
         {{"frequency", "100"}, {"mode", "1"}, {"key_filter", "0"}, {"monitor", "0"}, {"bypass", "0"}}},
        // The processor loads the program the host passes on, unasked.
        {"program passed on alone",
         [](PluginInstance& p) { p.queueForProcessor(p.programParameterId(), 0.8); },
         {{"frequency", "1200"}, {"mode", "0"}, {"attack", "18"}}},
    };
    startAt(48000.0, 512);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        c.edit(*plugin);
        runEmptyBlock();
        const ProjectState state = parseProjectState(plugin->saveState());
        for (const auto& [symbol, text] : c.saved) {
            ASSERT_NE(state.find(symbol), nullptr) << symbol;
            EXPECT_EQ(*state.find(symbol), text) << symbol;
        }
    }
}

} // namespace
} // namespace hollowtap::host::test
