#include "HostFixture.hpp"
#include "ProjectState.hpp"

#include "FactoryPrograms.hpp"
#include "pluginterfaces/base/ustring.h"

#include <pthread.h>

#include <cstdlib>
#include <limits>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace hollowtap::host::test {
namespace {

constexpr ParamID kProgramId = 2;

class ProgramTest : public HostTest {
protected:
    // One block, so whatever the host queued reaches the processor; then the
    // processor's values as it would save them.
    ProjectState processorValues()
    {
        if (!plugin->started())
            startAt(48000.0, 32);
        std::vector<float> silence(32, 0.0f), outL(32), outR(32);
        const float* in[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
        float* out[2] = {outL.data(), outR.data()};
        EXPECT_EQ(plugin->process(in, out, 32), kResultOk);
        return parseProjectState(plugin->saveState());
    }

    double storedValue(const ProjectState& state, uint32_t index)
    {
        const std::string* text = state.find(tavelin::kParameterTable[index].symbol);
        EXPECT_NE(text, nullptr) << tavelin::kParameterTable[index].symbol;
        return text != nullptr ? std::atof(text->c_str()) : -1e9;
    }

    void expectProgramEverywhere(uint32_t program)
    {
        const ProjectState state = processorValues();
        for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i) {
            SCOPED_TRACE(tavelin::kParameterTable[i].symbol);
            const float value = tavelin::kFactoryPrograms[program].values[i];
            EXPECT_NEAR(plugin->controllerPlain(idOf(i)), value, 1e-4);
            EXPECT_NEAR(storedValue(state, i), value, 1e-4);
        }
    }
};

TEST_F(ProgramTest, ProgramChangeParameterListsTheSixPrograms)
{
    EXPECT_EQ(plugin->programParameterId(), kProgramId);
    ParameterInfo info{};
    ASSERT_TRUE(plugin->parameterInfo(kProgramId, info));
    char title[256]{}, shortTitle[256]{};
    UString(info.title, 128).toAscii(title, sizeof(title));
    UString(info.shortTitle, 128).toAscii(shortTitle, sizeof(shortTitle));
    EXPECT_STREQ(title, "Current Program");
    EXPECT_STREQ(shortTitle, "Program");
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsHidden |
                              ParameterInfo::kIsProgramChange);
    EXPECT_EQ(info.stepCount, 5);

    struct Case {
        double normalized;
        int program;
    };
    // The nearest index to 5n, halves upwards.
    const Case cases[] = {{0.0, 0}, {0.2, 1}, {0.4, 2}, {0.6, 3},  {0.8, 4},
                          {1.0, 5}, {0.1, 1}, {0.5, 3}, {0.09, 0}, {0.95, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(plugin->valueText(kProgramId, c.normalized), tavelin::kFactoryPrograms[c.program].name)
            << c.normalized;
}

TEST_F(ProgramTest, FreshInstanceShowsTheFirstProgram)
{
    EXPECT_DOUBLE_EQ(plugin->controllerValue(kProgramId), 0.0);
    expectProgramEverywhere(0);
}

TEST_F(ProgramTest, ChoosingOnTheControllerReachesTheProcessorAsInADaw)
{
    struct Case {
        double normalized;
        uint32_t program;
    };
    const Case cases[] = {{0.5, 3}, {1.0, 5}, {0.2, 1}, {0.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(tavelin::kFactoryPrograms[c.program].name);
        plugin->handler().restartFlags.clear();
        plugin->setNormalized(kProgramId, c.normalized);
        // The controller asks the host to re-read every value, once the host is
        // back in its loop.
        plugin->idle();
        ASSERT_FALSE(plugin->handler().restartFlags.empty());
        EXPECT_TRUE(plugin->handler().restartFlags.back() & kParamValuesChanged);
        expectProgramEverywhere(c.program);
    }
}

TEST_F(ProgramTest, ProgramSwitchesBypassOffAndListeningBackToNormal)
{
    plugin->setPlain(idOf(tavelin::kBypass), 1.0);
    plugin->setPlain(idOf(tavelin::kMonitor), 2.0);
    const ProjectState before = processorValues();
    ASSERT_EQ(*before.find("bypass"), "1");
    ASSERT_EQ(*before.find("monitor"), "2");

    ASSERT_TRUE(plugin->selectProgram(1));
    const ProjectState after = processorValues();
    EXPECT_EQ(*after.find("bypass"), "0");
    EXPECT_EQ(*after.find("monitor"), "0");
    EXPECT_EQ(*after.find("frequency"), "2400");
    EXPECT_DOUBLE_EQ(plugin->controllerPlain(idOf(tavelin::kBypass)), 0.0);
}

// The host passes the program-change parameter on to the processor, as any
// other: the processor loads that program and names it in its state.
TEST_F(ProgramTest, ProcessorTakesTheProgramPassedOnInABlock)
{
    struct Case {
        double normalized;
        const char* program; // as saved
    };
    // Limited to the list; a NaN names no program and leaves the last one.
    const Case cases[] = {
        {0.6, "3"}, {0.2, "1"}, {-0.4, "0"}, {1.7, "5"}, {std::numeric_limits<double>::quiet_NaN(), "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normalized);
        plugin->queueForProcessor(kProgramId, c.normalized);
        const ProjectState state = processorValues();
        EXPECT_EQ(state.program, c.program);
        const tavelin::FactoryProgram& program = tavelin::kFactoryPrograms[std::atoi(c.program)];
        for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i)
            EXPECT_NEAR(storedValue(state, i), program.values[i], 1e-4) << tavelin::kParameterTable[i].symbol;
    }
}

TEST_F(ProgramTest, ValuesPassedOnWithTheProgramWinOverIt)
{
    plugin->queueForProcessor(idOf(tavelin::kThreshold), 1.0 / 3.0); // -40 dB
    plugin->queueForProcessor(kProgramId, 0.6);
    const ProjectState state = processorValues();
    EXPECT_EQ(*state.find("threshold"), "-40");
    EXPECT_EQ(*state.find("frequency"), "100");
    EXPECT_EQ(*state.find("mode"), "1");
}

// The processor drops a host value that leaves a parameter as it was; after a
// program, "as it was" is the program's value.
TEST_F(ProgramTest, HostValueOfThePreviousProgramGetsThroughAfterAProgram)
{
    const double zoneAt80Hz = plugin->normalizedFromPlain(idOf(tavelin::kFrequency), 80.0);
    plugin->queueForProcessor(kProgramId, 0.6);
    ASSERT_EQ(*processorValues().find("frequency"), "100");
    plugin->queueForProcessor(idOf(tavelin::kFrequency), zoneAt80Hz);
    plugin->queueForProcessor(idOf(tavelin::kMode), 0.0);
    const ProjectState state = processorValues();
    EXPECT_EQ(*state.find("frequency"), "80");
    EXPECT_EQ(*state.find("mode"), "0");
}

TEST_F(ProgramTest, HostListStopsAtTheLastProgram)
{
    EXPECT_EQ(plugin->programCount(), 6);
    EXPECT_FALSE(plugin->selectProgram(6));
    EXPECT_FALSE(plugin->selectProgram(-1));
    expectProgramEverywhere(0);
}


// A host lock that is not recursive and says so: taking it again on the thread
// that holds it fails with EDEADLK where a plain mutex would hang.
class HostLock {
public:
    HostLock()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
        pthread_mutex_init(&fMutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~HostLock() { pthread_mutex_destroy(&fMutex); }
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;

    // False when the calling thread already holds it.
    bool lock() { return pthread_mutex_lock(&fMutex) == 0; }
    void unlock() { pthread_mutex_unlock(&fMutex); }

private:
    pthread_mutex_t fMutex;
};

// Ardour 7.3 holds its processing lock while it sets the program-change
// parameter from its preset menu, and its restartComponent takes that same lock.
class HostLockTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        ComponentHandler& handler = plugin->handler();
        handler.onRestart = [this, daw = handler.onRestart](int32 flags) {
            if (!processLock.lock()) {
                ++relockedRestarts;
                return;
            }
            daw(flags);
            processLock.unlock();
        };
    }

    HostLock processLock;
    int relockedRestarts = 0;
};

TEST_F(HostLockTest, ProgramChosenUnderTheHostLockReturnsAndShowsItsValues)
{
    for (uint32_t program : {3u, 5u, 1u, 0u, 2u, 4u}) {
        SCOPED_TRACE(tavelin::kFactoryPrograms[program].name);
        plugin->handler().restartFlags.clear();
        ASSERT_TRUE(processLock.lock());
        const double normalized = program / 5.0;
        plugin->queueForProcessor(kProgramId, normalized);
        EXPECT_EQ(plugin->controller()->setParamNormalized(kProgramId, normalized), kResultOk);
        processLock.unlock();
        ASSERT_EQ(relockedRestarts, 0) << "the answer came from inside the host's call";

        for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i)
            EXPECT_NEAR(plugin->controllerPlain(idOf(i)), tavelin::kFactoryPrograms[program].values[i], 1e-4)
                << tavelin::kParameterTable[i].symbol;
        EXPECT_DOUBLE_EQ(plugin->controllerPlain(kProgramId), program);

        // Back in its loop, the host refreshes and is asked to re-read every value.
        plugin->idle();
        ASSERT_EQ(plugin->handler().restartFlags.size(), 1u);
        EXPECT_TRUE(plugin->handler().restartFlags[0] & kParamValuesChanged);
        expectProgramEverywhere(program);
    }
}

// Ardour 7.3 choosing a program headless (a Lua script, a control surface):
// the program-change point goes to the processor, the controller is set under
// the lock, and then nothing asks for a value text and no editor idles.
TEST_F(HostLockTest, ProgramChosenUnderTheHostLockReachesTheProcessorUnasked)
{
    for (uint32_t program : {3u, 5u, 1u, 0u, 2u, 4u}) {
        SCOPED_TRACE(tavelin::kFactoryPrograms[program].name);
        ASSERT_TRUE(processLock.lock());
        const double normalized = program / 5.0;
        plugin->queueForProcessor(kProgramId, normalized);
        EXPECT_EQ(plugin->controller()->setParamNormalized(kProgramId, normalized), kResultOk);
        processLock.unlock();

        const ProjectState state = processorValues();
        EXPECT_EQ(state.program, std::to_string(program));
        for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i)
            EXPECT_NEAR(storedValue(state, i), tavelin::kFactoryPrograms[program].values[i], 1e-4)
                << tavelin::kParameterTable[i].symbol;
        EXPECT_EQ(relockedRestarts, 0);
    }
    // The request to re-read the values still waits for the host's next look.
    EXPECT_TRUE(plugin->handler().restartFlags.empty());
}

// Loading one of the user's own presets, Ardour 7.3 hands the component state
// to the controller under the same lock, then reads the values back.
TEST_F(HostLockTest, PresetRestoredUnderTheHostLockReturns)
{
    const std::vector<char> preset = writeProjectState("4", {{"threshold", "-45"}});
    plugin->handler().restartFlags.clear();
    ASSERT_TRUE(processLock.lock());
    ByteStream forComponent(preset), forController(preset);
    EXPECT_EQ(plugin->component()->setState(&forComponent), kResultOk);
    EXPECT_EQ(plugin->controller()->setComponentState(&forController), kResultOk);
    // As the host reads back (its shadow values), still under its lock.
    for (uint32_t i = 0; i < tavelin::kInputParameterCount; ++i)
        plugin->controllerValue(idOf(i));
    EXPECT_DOUBLE_EQ(plugin->controllerValue(idOf(tavelin::kThreshold)), 0.25); // -45 dB of -60 to 0
    processLock.unlock();
    EXPECT_EQ(relockedRestarts, 0) << "the answer came from inside the host's call";

    // The processor has it before the host looks again.
    const ProjectState state = processorValues();
    EXPECT_EQ(state.program, "4");
    EXPECT_EQ(*state.find("threshold"), "-45");
    EXPECT_EQ(*state.find("frequency"), "1200");
    EXPECT_TRUE(plugin->handler().restartFlags.empty());

    plugin->idle();
    ASSERT_FALSE(plugin->handler().restartFlags.empty());
    EXPECT_TRUE(plugin->handler().restartFlags.back() & kParamValuesChanged);
    EXPECT_EQ(relockedRestarts, 0);
}

} // namespace
} // namespace hollowtap::host::test
