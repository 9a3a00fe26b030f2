#include "FactoryPrograms.hpp"
#include "RecordingHost.hpp"

#include <gtest/gtest.h>

using namespace tavelin;

namespace {

class EditorNotification : public ::testing::Test {
protected:
    RecordingHost host;
    EditorModel model{host};
};

const std::vector<HostCall> kOneRepaint{{HostCall::Repaint, 0, 0}};

} // namespace

TEST_F(EditorNotification, StartsAtTheDefaults)
{
    for (uint32_t i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(model.values()[i], kParameterTable[i].def) << kParameterTable[i].symbol;
    EXPECT_EQ(model.programIndex(), 0);
    EXPECT_EQ(model.hoverIndex(), -1);
    EXPECT_EQ(model.dragIndex(), -1);
    EXPECT_EQ(model.knobs()[10].index, static_cast<int32_t>(kKeyGain));
}

TEST_F(EditorNotification, ParameterValuesAreStoredAsTheyCome)
{
    model.parameterChanged(23, 1.0f);
    EXPECT_TRUE(host.calls.empty());

    model.parameterChanged(kReduction, 4.5f);
    EXPECT_EQ(model.values()[kReduction], 4.5f);
    EXPECT_EQ(host.calls, kOneRepaint);

    model.parameterChanged(kInPeak, -120.0f); // below the meter's range, kept
    EXPECT_EQ(model.values()[kInPeak], -120.0f);
    model.parameterChanged(kMix, 250.0f);
    EXPECT_EQ(model.values()[kMix], 250.0f);

    host.calls.clear();
    model.parameterChanged(kMix, 250.0f); // an echo repaints again
    EXPECT_EQ(host.calls, kOneRepaint);
    EXPECT_EQ(host.count(HostCall::Set), 0); // nothing goes back to the host
}

TEST_F(EditorNotification, ProgramLoadTakesTheInputsAndLeavesTheMeters)
{
    model.parameterChanged(kKeyPeak, -20.0f);
    host.calls.clear();

    model.programLoaded(6);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(model.programIndex(), 0);

    model.programLoaded(3);
    EXPECT_EQ(model.programIndex(), 3);
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        EXPECT_EQ(model.values()[i], kFactoryPrograms[3].values[i]) << kParameterTable[i].symbol;
    EXPECT_EQ(model.values()[kMode], 1.0f);
    EXPECT_EQ(model.values()[kKeyFilter], 0.0f);
    EXPECT_EQ(model.values()[kKeyPeak], -20.0f);
    EXPECT_EQ(host.calls, kOneRepaint);
}

TEST_F(EditorNotification, HostAutomationDuringADragHoldsUntilTheNextMotion)
{
    model.mousePress(kDragButton, 170, 320);
    model.parameterChanged(kFrequency, 500.0f);
    EXPECT_EQ(model.values()[kFrequency], 500.0f);
    model.motion(170, 320); // back at the press height: the drag's own value
    EXPECT_NEAR(model.values()[kFrequency], 80.0f, 1e-3);
    model.mouseRelease();
}
