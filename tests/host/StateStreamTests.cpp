// A host's stream may move fewer bytes per call than asked for (the VST3 API
// reports how many it read or wrote); projects must survive such streams.
#include "HostFixture.hpp"
#include "ProjectState.hpp"

#include "FactoryPrograms.hpp"

using namespace Steinberg;

namespace hollowtap::host::test {
namespace {

constexpr int32 kLargestPiece = 64; // bytes per call, tried from 1 up

class StateStreamTest : public HostTest {
protected:
    // A project unlike the defaults in every control and in its program, as the
    // plug-in itself writes it.
    std::vector<char> unusualProject()
    {
        std::vector<std::pair<std::string, std::string>> values;
        for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i) {
            const tavelin::ParameterInfo& row = tavelin::kParameterTable[i];
            // Switches to the end opposite their default; the rest 30 % into the range.
            const float value = tavelin::isSwitchParameter(i) ? (row.def > row.min ? row.min : row.max)
                                                              : row.min + 0.3f * (row.max - row.min);
            values.emplace_back(row.symbol, std::to_string(value));
        }
        EXPECT_EQ(plugin->loadState(writeProjectState("4", values)), kResultOk);
        return plugin->saveState();
    }
};

TEST_F(StateStreamTest, RestoresThroughStreamsThatReadInSmallPieces)
{
    const std::vector<char> project = unusualProject();
    const std::vector<char> defaults = writeProjectState("0", {});
    for (int32 piece = 1; piece <= kLargestPiece; ++piece) {
        SCOPED_TRACE(::testing::Message() << piece << " bytes per read");
        ASSERT_EQ(plugin->loadState(defaults), kResultOk);
        ASSERT_EQ(plugin->loadState(project, piece), kResultOk);
        EXPECT_EQ(plugin->saveState(), project);
        const ProjectState expected = parseProjectState(project);
        for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i) {
            const double stored = std::atof(expected.find(tavelin::kParameterTable[i].symbol)->c_str());
            EXPECT_NEAR(plugin->controllerPlain(idOf(i)), stored, 1e-3) << tavelin::kParameterTable[i].symbol;
        }
    }
}

TEST_F(StateStreamTest, SavesThroughStreamsThatWriteInSmallPieces)
{
    const std::vector<char> project = unusualProject();
    ASSERT_GT(project.size(), static_cast<size_t>(kLargestPiece));
    for (int32 piece = 1; piece <= kLargestPiece; ++piece)
        EXPECT_EQ(plugin->saveState(piece), project) << piece << " bytes per write";
}

} // namespace
} // namespace hollowtap::host::test
