// The engine against the plain engine on every generated scene (the scenes of
// engine_fingerprint): each block from the same state, every output sample,
// state field and meter reading bit for bit. The numeric tests hold the two
// to each other on their own scenes through the harness.
#include <gtest/gtest.h>

#include <string>

#include "EngineAgreement.hpp"
#include "GeneratedScenes.hpp"

namespace tavelin::testing {
namespace {

class PlainEngineAgreement : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PlainEngineAgreement, GeneratedScene)
{
    DuckingEngine engine;
    uint32_t blocks = 0;
    std::string difference;
    playGeneratedScene(
        GetParam(), engine,
        [&](DuckingEngine& e, const float* const* inputs, float* const* outputs, uint32_t frames) {
            difference = processBoth(e, inputs, outputs, frames);
            ++blocks;
            return difference.empty();
        });
    EXPECT_TRUE(difference.empty()) << "the engine and the plain engine differ in block " << blocks
                                    << " of the scene, " << difference;
}

INSTANTIATE_TEST_SUITE_P(Scenes, PlainEngineAgreement, ::testing::Range(0u, kGeneratedSceneCount));

} // namespace
} // namespace tavelin::testing
