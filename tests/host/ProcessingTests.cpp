#include "HostFixture.hpp"
#include "ProjectState.hpp"
#include "Signals.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DuckingEngine.hpp"
#include "FactoryPrograms.hpp"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace hollowtap::host::test {
namespace {

struct Rendered {
    std::vector<float> left, right;
    double largestReduction = 0.0; // normalised, from the output parameter changes
    bool meterOutsideRange = false;
};

bool identical(const Rendered& a, const Rendered& b)
{
    return a.left.size() == b.left.size() && a.right.size() == b.right.size() &&
           std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(float)) == 0 &&
           std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(float)) == 0;
}

// The first sample where two renders differ, for failure messages.
size_t firstDifference(const Rendered& a, const Rendered& b)
{
    const size_t n = std::min(a.left.size(), b.left.size());
    for (size_t i = 0; i < n; ++i) {
        if (std::memcmp(&a.left[i], &b.left[i], sizeof(float)) != 0 ||
            std::memcmp(&a.right[i], &b.right[i], sizeof(float)) != 0)
            return i;
    }
    return n;
}

class ProcessingTest : public HostTest {
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kMaxBlock = 4096;

    // Renders the scene through the host in blocks of blockSize. beforeBlock(k)
    // runs before block k, for host-side changes.
    template <typename BeforeBlock>
    Rendered renderThroughHost(const StereoScene& scene, size_t blockSize, bool inPlace,
                               BeforeBlock beforeBlock)
    {
        Rendered result;
        result.left = scene.mainL;
        result.right = scene.mainR;
        std::vector<float> outL(blockSize), outR(blockSize);
        size_t block = 0;
        for (size_t start = 0; start < scene.frames(); start += blockSize, ++block) {
            beforeBlock(block);
            const size_t n = std::min(blockSize, scene.frames() - start);
            // In place: the outputs are the main inputs' own memory.
            float* mainL = result.left.data() + start;
            float* mainR = result.right.data() + start;
            const float* in[4] = {mainL, mainR, scene.sideL.data() + start, scene.sideR.data() + start};
            float* out[2] = {inPlace ? mainL : outL.data(), inPlace ? mainR : outR.data()};
            EXPECT_EQ(plugin->process(in, out, static_cast<int32>(n)), kResultOk);
            if (!inPlace) {
                std::copy(outL.begin(), outL.begin() + static_cast<long>(n), mainL);
                std::copy(outR.begin(), outR.begin() + static_cast<long>(n), mainR);
            }
            for (const OutputChange& change : plugin->outputChanges()) {
                if (change.value < 0.0 || change.value > 1.0)
                    result.meterOutsideRange = true;
                if (change.id == idOf(tavelin::kReduction))
                    result.largestReduction = std::max(result.largestReduction, change.value);
            }
        }
        return result;
    }

    Rendered renderThroughHost(const StereoScene& scene, size_t blockSize, bool inPlace = false)
    {
        return renderThroughHost(scene, blockSize, inPlace, [](size_t) {});
    }

    // The same scene straight through the engine, as the plug-in's run() drives it.
    template <typename BeforeBlock>
    static Rendered renderDirect(const StereoScene& scene, double rate, size_t blockSize,
                                 const tavelin::EngineSettings& settings, BeforeBlock beforeBlock)
    {
        tavelin::DuckingEngine engine;
        engine.settings = settings;
        engine.reset(rate);
        Rendered result;
        result.left.resize(scene.frames());
        result.right.resize(scene.frames());
        size_t block = 0;
        for (size_t start = 0; start < scene.frames(); start += blockSize, ++block) {
            beforeBlock(block, engine.settings);
            const size_t n = std::min(blockSize, scene.frames() - start);
            const float* in[4] = {scene.mainL.data() + start, scene.mainR.data() + start,
                                  scene.sideL.data() + start, scene.sideR.data() + start};
            float* out[2] = {result.left.data() + start, result.right.data() + start};
            engine.process(in, out, static_cast<uint32_t>(n));
        }
        return result;
    }

    static Rendered renderDirect(const StereoScene& scene, double rate, size_t blockSize,
                                 const tavelin::EngineSettings& settings)
    {
        return renderDirect(scene, rate, blockSize, settings, [](size_t, tavelin::EngineSettings&) {});
    }

    static tavelin::EngineSettings programSettings(uint32_t program)
    {
        tavelin::EngineSettings settings{};
        std::copy(std::begin(tavelin::kFactoryPrograms[program].values),
                  std::end(tavelin::kFactoryPrograms[program].values), settings.begin());
        return settings;
    }
};

TEST_F(ProcessingTest, HostRenderEqualsTheEngineBitForBit)
{
    const StereoScene scene = musicScene(kRate, 2.0);
    startAt(kRate, kMaxBlock);
    const uint32_t programs[] = {0, 1, 3, 4};
    for (uint32_t program : programs) {
        SCOPED_TRACE(tavelin::kFactoryPrograms[program].name);
        // Chosen during playback: the values reach the processor with a block.
        ASSERT_TRUE(plugin->selectProgram(static_cast<int32>(program)));
        renderThroughHost(musicScene(kRate, 0.01), 480);
        // Then a fresh start, as when the transport stops and restarts.
        ASSERT_EQ(plugin->setupProcessing(kRate, kMaxBlock), kResultOk);
        const Rendered host = renderThroughHost(scene, 512);
        const Rendered direct = renderDirect(scene, kRate, 512, programSettings(program));
        EXPECT_TRUE(identical(host, direct))
            << "first difference at sample " << firstDifference(host, direct);
        EXPECT_FALSE(host.meterOutsideRange);
    }
}

// As Ardour 7.3 chooses a program headless (from Lua): the program-change point
// goes to the processor with the next block, and nothing re-reads the values the
// controller loaded. That block already sounds as the program.
TEST_F(ProcessingTest, ProgramChosenWithoutTheHostLookingSoundsAsThatProgram)
{
    const StereoScene scene = musicScene(kRate, 1.0);
    startAt(kRate, kMaxBlock);
    plugin->setNormalized(plugin->programParameterId(), 0.6); // "04 - Bombeo de banda completa"
    const Rendered host = renderThroughHost(scene, 512);
    const Rendered direct = renderDirect(scene, kRate, 512, programSettings(0),
                                         [](size_t block, tavelin::EngineSettings& settings) {
                                             if (block == 0)
                                                 settings = programSettings(3);
                                         });
    EXPECT_TRUE(identical(host, direct)) << "first difference at sample " << firstDifference(host, direct);
    EXPECT_TRUE(plugin->handler().restartFlags.empty());
}

TEST_F(ProcessingTest, SceneIsReallyDucked)
{
    const StereoScene scene = musicScene(kRate, 2.0);
    startAt(kRate, kMaxBlock);
    const Rendered host = renderThroughHost(scene, 512);
    // Default program: up to 6 dB of a range of 18.
    EXPECT_GT(host.largestReduction, 3.0 / 18.0);
    EXPECT_LE(host.largestReduction, 6.0 / 18.0 + 1e-6);
}

TEST_F(ProcessingTest, BlockSizesAndInPlaceBuffersGiveTheSameOutput)
{
    const StereoScene scene = musicScene(kRate, 0.5);
    startAt(kRate, kMaxBlock);
    const Rendered reference = renderThroughHost(scene, 512);
    struct Case {
        size_t blockSize;
        bool inPlace;
    };
    const Case cases[] = {{1, false},  {15, false}, {16, false}, {4096, false},
                          {512, true}, {15, true},  {4096, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.blockSize << (c.inPlace ? " in place" : ""));
        ASSERT_EQ(plugin->setupProcessing(kRate, kMaxBlock), kResultOk);
        const Rendered other = renderThroughHost(scene, c.blockSize, c.inPlace);
        EXPECT_TRUE(identical(reference, other))
            << "first difference at sample " << firstDifference(reference, other);
    }
}

// A point at the block's first frame applies to that block; a later point
// applies from the next block on.
TEST_F(ProcessingTest, ChangeAtTheFirstFrameAppliesToThatBlock)
{
    const StereoScene scene = musicScene(kRate, 0.5);
    const size_t blockSize = 256;
    const size_t changeBlock = 20;
    const ParamID threshold = idOf(tavelin::kThreshold);
    const double minus50 = 10.0 / 60.0;
    startAt(kRate, kMaxBlock);

    struct Case {
        int32 offset;
        size_t appliesFromBlock;
    };
    const Case cases[] = {{0, changeBlock}, {100, changeBlock + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        plugin->setPlain(threshold, -28.0);
        ASSERT_EQ(plugin->setupProcessing(kRate, kMaxBlock), kResultOk);
        const Rendered host = renderThroughHost(scene, blockSize, false, [&](size_t block) {
            if (block == changeBlock)
                plugin->queueForProcessor(threshold, minus50, c.offset);
        });
        const Rendered direct = renderDirect(scene, kRate, blockSize, programSettings(0),
                                             [&](size_t block, tavelin::EngineSettings& settings) {
                                                 if (block == c.appliesFromBlock)
                                                     settings[tavelin::kThreshold] = -50.0f;
                                             });
        EXPECT_TRUE(identical(host, direct))
            << "first difference at sample " << firstDifference(host, direct);
    }
}

TEST_F(ProcessingTest, BypassSettlesOnTheDrySignalAndReportsNoReduction)
{
    const StereoScene scene = musicScene(kRate, 1.0);
    startAt(kRate, kMaxBlock);
    plugin->setPlain(idOf(tavelin::kOutput), -12.0);
    plugin->setPlain(idOf(tavelin::kMonitor), 2.0);
    const size_t blockSize = 480;
    std::vector<double> reductionPerBlock;
    const Rendered host = renderThroughHost(scene, blockSize, false, [&](size_t block) {
        if (block == 0)
            plugin->setPlain(idOf(tavelin::kBypass), 1.0);
        if (block > 0)
            reductionPerBlock.push_back(plugin->controllerPlain(idOf(tavelin::kReduction)));
    });
    // After 100 ms (ten time constants) the output is the input itself,
    // whatever output gain and listening mode say.
    for (size_t i = 4800; i < scene.frames(); ++i) {
        ASSERT_NEAR(host.left[i], scene.mainL[i], 1e-4f) << i;
        ASSERT_NEAR(host.right[i], scene.mainR[i], 1e-4f) << i;
    }
    for (double reduction : reductionPerBlock)
        EXPECT_EQ(reduction, 0.0);
}

TEST_F(ProcessingTest, LeavingBypassBringsTheCutBackWithoutAStep)
{
    const StereoScene scene = musicScene(kRate, 1.0);
    startAt(kRate, kMaxBlock);
    plugin->setPlain(idOf(tavelin::kMode), 1.0); // full band: the cut shows on every sample
    plugin->setPlain(idOf(tavelin::kBypass), 1.0);
    const size_t blockSize = 480;
    const size_t leaveAt = 50; // 0.5 s
    const Rendered host = renderThroughHost(scene, blockSize, false, [&](size_t block) {
        if (block == leaveAt)
            plugin->setPlain(idOf(tavelin::kBypass), 0.0);
    });
    const size_t edge = leaveAt * blockSize;
    // Right at the switch the output is still almost dry ...
    EXPECT_NEAR(host.left[edge], scene.mainL[edge], 0.02f);
    // ... and no sample jumps more than the music itself does.
    float largestMusicStep = 0.0f, largestStep = 0.0f;
    for (size_t i = edge - 480; i < edge + 4800; ++i) {
        largestMusicStep = std::max(largestMusicStep, std::fabs(scene.mainL[i + 1] - scene.mainL[i]));
        largestStep = std::max(largestStep, std::fabs(host.left[i + 1] - host.left[i]));
    }
    EXPECT_LE(largestStep, largestMusicStep * 1.05f);
}

TEST_F(ProcessingTest, MetersArriveNormalisedAndLimited)
{
    startAt(kRate, 256, false);
    struct Case {
        float amplitude;
        double inPeakNormalized;
    };
    // 0 dB is (0 + 90) / 114; 100 is limited to 64 (+36 dB), which the host sees as 1.
    const Case cases[] = {{1.0f, 90.0 / 114.0}, {100.0f, 1.0}, {0.0f, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        std::vector<float> mainL(256, c.amplitude), mainR(256, -c.amplitude), outL(256), outR(256);
        const float* in[4] = {mainL.data(), mainR.data(), nullptr, nullptr};
        float* out[2] = {outL.data(), outR.data()};
        ASSERT_EQ(plugin->process(in, out, 256), kResultOk);
        bool sawInPeak = false;
        for (const OutputChange& change : plugin->outputChanges()) {
            EXPECT_EQ(change.sampleOffset, 0); // at the block's first frame
            EXPECT_GE(change.value, 0.0);
            EXPECT_LE(change.value, 1.0);
            if (change.id == idOf(tavelin::kInPeak)) {
                sawInPeak = true;
                EXPECT_NEAR(change.value, c.inPeakNormalized, 1e-6);
            }
        }
        EXPECT_TRUE(sawInPeak);
        // The host handed the reading to the controller.
        EXPECT_NEAR(plugin->controllerValue(idOf(tavelin::kInPeak)), c.inPeakNormalized, 1e-6);
    }
    // A reading that does not change is not sent again.
    std::vector<float> silence(256, 0.0f), outL(256), outR(256);
    const float* in[4] = {silence.data(), silence.data(), nullptr, nullptr};
    float* out[2] = {outL.data(), outR.data()};
    ASSERT_EQ(plugin->process(in, out, 256), kResultOk);
    for (const OutputChange& change : plugin->outputChanges())
        EXPECT_NE(change.id, idOf(tavelin::kInPeak));
}

// +36 dB on every input with +24 dB of detector gain: the detector peaks near
// +60 dB, far above the meters' +24 dB. Every meter change the host receives
// lies within its range, the peaks pinned at the top.
TEST_F(ProcessingTest, MetersStayWithinTheirDeclaredRanges)
{
    startAt(kRate, 256);
    plugin->setPlain(idOf(tavelin::kKeyGain), 24.0);
    const float amplitude = std::pow(10.0f, 36.0f / 20.0f);
    std::vector<float> loud(256), outL(256), outR(256);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = amplitude * std::sin(2.0f * 3.14159265f * 100.0f * static_cast<float>(i) / 48000.0f);
    const float* in[4] = {loud.data(), loud.data(), loud.data(), loud.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (int block = 0; block < 8; ++block) {
        ASSERT_EQ(plugin->process(in, out, 256), kResultOk);
        for (const OutputChange& change : plugin->outputChanges()) {
            EXPECT_GE(change.value, 0.0) << change.id;
            EXPECT_LE(change.value, 1.0) << change.id;
        }
    }
    for (uint32_t i = tavelin::kInPeak; i < tavelin::kParameterCount; ++i) {
        const double plain = plugin->controllerPlain(idOf(i));
        EXPECT_GE(plain, tavelin::kParameterTable[i].min) << tavelin::kParameterTable[i].symbol;
        EXPECT_LE(plain, tavelin::kParameterTable[i].max) << tavelin::kParameterTable[i].symbol;
    }
    EXPECT_EQ(plugin->lastOutputValue(idOf(tavelin::kInPeak)), 1.0);
    EXPECT_EQ(plugin->lastOutputValue(idOf(tavelin::kKeyPeak)), 1.0);
}

TEST_F(ProcessingTest, NewSampleRateThroughSetupProcessingResetsTheEngine)
{
    startAt(kRate, kMaxBlock);
    // Leave the engine mid-cut at 48 kHz ...
    renderThroughHost(musicScene(kRate, 0.3), 512);
    // ... then the host changes the rate.
    ASSERT_EQ(plugin->setupProcessing(44100.0, kMaxBlock), kResultOk);
    const StereoScene scene = musicScene(44100.0, 1.0);
    const Rendered host = renderThroughHost(scene, 441);
    const Rendered fresh = renderDirect(scene, 44100.0, 441, programSettings(0));
    EXPECT_TRUE(identical(host, fresh)) << "first difference at sample " << firstDifference(host, fresh);
}

// Some hosts send empty blocks while the transport stands still; they must not
// disturb the sound.
TEST_F(ProcessingTest, EmptyBlocksChangeNothing)
{
    const StereoScene scene = musicScene(kRate, 0.2);
    startAt(kRate, kMaxBlock);
    const Rendered reference = renderThroughHost(scene, 480);
    ASSERT_EQ(plugin->setupProcessing(kRate, kMaxBlock), kResultOk);
    const Rendered withEmpty = renderThroughHost(scene, 480, false, [&](size_t) {
        float* none[2] = {nullptr, nullptr};
        EXPECT_EQ(plugin->process(nullptr, none, 0), kResultOk);
    });
    EXPECT_TRUE(identical(reference, withEmpty))
        << "first difference at sample " << firstDifference(reference, withEmpty);
}

// Some hosts set up and run one frame at a time. That is a valid set-up: it is
// taken without complaint, the host sees the new block size, and the sound is
// the engine's at that block size.
TEST_F(ProcessingTest, MaximumBlockOfOneFrame)
{
    const StereoScene scene = musicScene(kRate, 0.05);
    startAt(kRate, kMaxBlock);
    ::testing::internal::CaptureStderr();
    const tresult setup = plugin->setupProcessing(kRate, 1);
    const Rendered host = renderThroughHost(scene, 1);
    const std::string complaints = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(setup, kResultOk);
    EXPECT_EQ(complaints, "");
    // DPF's own hidden parameter 0 carries the block size to the controller.
    EXPECT_DOUBLE_EQ(plugin->controllerPlain(0), 1.0);
    const Rendered direct = renderDirect(scene, kRate, 1, programSettings(0));
    EXPECT_TRUE(identical(host, direct)) << "first difference at sample " << firstDifference(host, direct);
}

// A host may pass no output parameter changes: the processor then has nowhere
// to report its meters, and runs as before without a word.
TEST_F(ProcessingTest, BlocksWithoutOutputParameterChangesAreQuiet)
{
    const StereoScene scene = musicScene(kRate, 0.1);
    startAt(kRate, kMaxBlock);
    plugin->offerOutputParameterChanges = false;
    ::testing::internal::CaptureStderr();
    const Rendered host = renderThroughHost(scene, 480, false, [&](size_t) { runEmptyBlock(); });
    const std::string complaints = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(complaints, "");
    EXPECT_TRUE(plugin->outputChanges().empty());
    const Rendered direct = renderDirect(scene, kRate, 480, programSettings(0));
    EXPECT_TRUE(identical(host, direct)) << "first difference at sample " << firstDifference(host, direct);
}

} // namespace
} // namespace hollowtap::host::test
