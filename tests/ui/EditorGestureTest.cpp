#include "FactoryPrograms.hpp"
#include "KnobMapping.hpp"
#include "RecordingHost.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace tavelin;

std::ostream& operator<<(std::ostream& os, const HostCall& c)
{
    static const char* const kNames[] = {"begin", "set", "repaint", "end"};
    os << kNames[c.kind];
    if (c.kind != HostCall::Repaint)
        os << "(" << c.index;
    if (c.kind == HostCall::Set)
        os << ", " << c.value;
    if (c.kind != HostCall::Repaint)
        os << ")";
    return os;
}

namespace {

class EditorGesture : public ::testing::Test {
protected:
    RecordingHost host;
    EditorModel model{host};
};

constexpr uint32_t kMiddleButton = 2;

} // namespace

TEST_F(EditorGesture, CommitIsOneCompleteGestureWithTheClampedValue)
{
    model.commitParameter(kOutput, 9.0f);
    EXPECT_EQ(host.calls, completeGesture(kOutput, 6.0f));
    EXPECT_EQ(model.values()[kOutput], 6.0f);

    host.calls.clear();
    model.commitParameter(kOutput, 6.0f); // no change still sends the whole gesture
    EXPECT_EQ(host.calls, completeGesture(kOutput, 6.0f));
}

TEST_F(EditorGesture, SwitchButtonsFlipTheirParameter)
{
    struct Case {
        float x, y;
        uint32_t index;
        float value;
    };
    // From the defaults: bypass 0, source 0, key_filter 1, link 1, mode 0.
    const Case cases[] = {
        {770, 130, kBypass, 1},    {1035, 162, kBypass, 0},   {45, 180, kSource, 1}, {265, 180, kSource, 0},
        {280, 212, kKeyFilter, 0}, {450, 190, kKeyFilter, 1}, {465, 200, kLink, 0},  {635, 180, kLink, 1},
        {650, 180, kMode, 1},      {830, 212, kMode, 0},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        EXPECT_TRUE(model.mousePress(kDragButton, c.x, c.y)) << c.x << ", " << c.y;
        EXPECT_EQ(host.calls, completeGesture(c.index, c.value)) << c.x << ", " << c.y;
        EXPECT_EQ(model.values()[c.index], c.value);
    }
}

TEST_F(EditorGesture, PressesInTheButtonRowsBetweenButtonsAreUsedButChangeNothing)
{
    for (auto [x, y] : {std::pair{266.0f, 180.0f}, {40.0f, 200.0f}, {1040.0f, 150.0f}, {755.0f, 140.0f}}) {
        EXPECT_TRUE(model.mousePress(kDragButton, x, y)) << x << ", " << y;
        EXPECT_FALSE(model.mouseRelease());
    }
    EXPECT_TRUE(host.calls.empty());

    EXPECT_FALSE(model.mousePress(kDragButton, 300, 120)); // above the rows, off every knob
    for (auto [x, y] : {std::pair{170.0f, 320.0f}, {300.0f, 140.0f}, {100.0f, 700.0f}})
        EXPECT_FALSE(model.mousePress(kMiddleButton, x, y)); // DPF's button 2 does nothing
    EXPECT_FALSE(model.mousePress(kResetButton, 300, 140));  // button 3 in a row: tests knobs only
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(EditorGesture, MonitorStepsThroughItsThreeModes)
{
    for (float expected : {1.0f, 2.0f, 0.0f, 1.0f}) {
        host.calls.clear();
        EXPECT_TRUE(model.mousePress(kDragButton, 900, 190));
        EXPECT_EQ(host.calls, completeGesture(kMonitor, expected));
    }
}

TEST_F(EditorGesture, ProgramButtonCommitsEveryInputOfTheNextProgram)
{
    model.parameterChanged(kBypass, 1);
    model.parameterChanged(kMonitor, 2);
    model.parameterChanged(kInPeak, -12);
    host.calls.clear();

    EXPECT_TRUE(model.mousePress(kDragButton, 45, 130));
    EXPECT_EQ(model.programIndex(), 1);
    ASSERT_EQ(host.calls.size(), 4u * kInputParameterCount);
    for (uint32_t i = 0; i < kInputParameterCount; ++i) {
        const std::vector<HostCall> gesture(host.calls.begin() + 4 * i, host.calls.begin() + 4 * i + 4);
        EXPECT_EQ(gesture, completeGesture(i, kFactoryPrograms[1].values[i])) << kParameterTable[i].symbol;
    }
    EXPECT_EQ(model.values()[kFrequency], 2400.0f);
    EXPECT_EQ(model.values()[kBypass], 0.0f);
    EXPECT_EQ(model.values()[kMonitor], 0.0f);
    EXPECT_EQ(model.values()[kInPeak], -12.0f); // meters are not part of a program

    for (int step = 0; step < 4; ++step)
        model.mousePress(kDragButton, 740, 162);
    EXPECT_EQ(model.programIndex(), 5);
    model.mousePress(kDragButton, 400, 140);
    EXPECT_EQ(model.programIndex(), 0); // wraps from the last program to the first
    EXPECT_EQ(model.values()[kFrequency], 80.0f);
}

TEST_F(EditorGesture, DragMovesALinearKnobByVerticalDistance)
{
    // threshold: -60 to 0 dB, linear, centre (390, 290); the default -28 is position 32/60.
    EXPECT_TRUE(model.mousePress(kDragButton, 390, 300));
    EXPECT_EQ(model.dragIndex(), static_cast<int32_t>(kThreshold));
    EXPECT_EQ(host.calls, (std::vector<HostCall>{{HostCall::Begin, kThreshold, 0}}));

    EXPECT_TRUE(model.motion(900, 210)); // 90 up: +1/2, limited to 1; x is ignored
    EXPECT_FLOAT_EQ(model.values()[kThreshold], 0.0f);
    EXPECT_TRUE(model.motion(390, 300)); // back to the press height
    EXPECT_NEAR(model.values()[kThreshold], -28.0f, 1e-4);
    EXPECT_TRUE(model.motion(0, 400)); // 100 down: below 0, limited
    EXPECT_FLOAT_EQ(model.values()[kThreshold], -60.0f);
    EXPECT_EQ(model.hoverIndex(), -1); // hover does not follow a drag

    EXPECT_TRUE(model.mouseRelease());
    EXPECT_EQ(model.dragIndex(), -1);
    ASSERT_EQ(host.calls.size(), 1u + 3 * 2 + 1);
    EXPECT_EQ(host.calls[1].kind, HostCall::Set);
    EXPECT_FLOAT_EQ(host.calls[1].value, 0.0f);
    EXPECT_EQ(host.calls[2].kind, HostCall::Repaint);
    EXPECT_EQ(host.calls[5].value, -60.0f);
    EXPECT_EQ(host.calls.back(), (HostCall{HostCall::End, kThreshold, 0}));

    host.calls.clear();
    EXPECT_FALSE(model.mouseRelease());   // nothing under way
    EXPECT_FALSE(model.motion(390, 300)); // plain motion is never used
    EXPECT_EQ(host.count(HostCall::Set), 0);
}

TEST_F(EditorGesture, DragOnTheZoneKnobIsLogarithmic)
{
    model.mousePress(kDragButton, 170, 320);
    model.motion(170, 320 - 18);
    EXPECT_NEAR(model.values()[kFrequency] / 80.0f, std::pow(400.0, 0.1), 1e-4);
    model.motion(170, 320 - 180);
    EXPECT_FLOAT_EQ(model.values()[kFrequency], 12000.0f);
    model.motion(170, 320 + 180);
    EXPECT_FLOAT_EQ(model.values()[kFrequency], 30.0f);
    model.mouseRelease();
    EXPECT_EQ(host.count(HostCall::Begin), 1);
    EXPECT_EQ(host.count(HostCall::End), 1);
}

TEST_F(EditorGesture, ResetInsideADragAndAStrayPressKeepGesturesBalanced)
{
    model.mousePress(kDragButton, 390, 290);               // drag threshold
    EXPECT_TRUE(model.mousePress(kResetButton, 920, 565)); // reset output meanwhile
    EXPECT_TRUE(model.mousePress(kDragButton, 550, 290));  // a press whose release never came
    EXPECT_EQ(model.dragIndex(), static_cast<int32_t>(kRatio));
    model.mouseRelease();

    std::vector<HostCall> expected{{HostCall::Begin, kThreshold, 0}};
    for (const HostCall& c : completeGesture(kOutput, 0.0f))
        expected.push_back(c);
    expected.push_back({HostCall::End, kThreshold, 0});
    expected.push_back({HostCall::Begin, kRatio, 0});
    expected.push_back({HostCall::End, kRatio, 0});
    EXPECT_EQ(host.calls, expected);
}

TEST_F(EditorGesture, ButtonThreeResetsAKnobToItsDefault)
{
    model.parameterChanged(kOutput, -7.5f);
    host.calls.clear();
    EXPECT_TRUE(model.mousePress(kResetButton, 920, 565));
    EXPECT_EQ(host.calls, completeGesture(kOutput, 0.0f));
    EXPECT_EQ(model.dragIndex(), -1);
    EXPECT_FALSE(model.mouseRelease());
}

TEST_F(EditorGesture, ScrollStepsTheKnobPositionAsOneGesture)
{
    EXPECT_TRUE(model.scroll(920, 430, 1.0f)); // mix at 100: position 1.01 limited to 1
    EXPECT_EQ(host.calls, completeGesture(kMix, 100.0f));

    host.calls.clear();
    EXPECT_TRUE(model.scroll(920, 430, -1.0f));
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_NEAR(host.calls[1].value, 99.0f, 1e-4);

    host.calls.clear();
    EXPECT_TRUE(model.scroll(390, 290, 3.0f)); // threshold: 3 % of 60 dB
    EXPECT_NEAR(host.calls[1].value, -26.2f, 1e-4);
    EXPECT_FALSE(model.scroll(300, 140, 1.0f)); // no knob
}

TEST_F(EditorGesture, ScrollActsDuringADrag)
{
    model.mousePress(kDragButton, 920, 430); // drag mix
    EXPECT_TRUE(model.scroll(920, 565, -1.0f));
    model.mouseRelease();
    EXPECT_EQ(host.count(HostCall::Begin), 2);
    EXPECT_EQ(host.count(HostCall::End), 2);
    EXPECT_NEAR(model.values()[kOutput], -0.24f, 1e-5);
}

TEST_F(EditorGesture, HoverFollowsKnobsAndTheMonitorSwitchWithOneRepaintPerChange)
{
    EXPECT_FALSE(model.motion(170, 320));
    EXPECT_EQ(model.hoverIndex(), static_cast<int32_t>(kFrequency));
    EXPECT_FALSE(model.motion(200, 340)); // same knob: no repaint
    EXPECT_FALSE(model.motion(20, 700));
    EXPECT_EQ(model.hoverIndex(), -1);
    EXPECT_EQ(host.calls, (std::vector<HostCall>(2, {HostCall::Repaint, 0, 0})));

    model.motion(710, 565);
    EXPECT_EQ(model.hoverIndex(), static_cast<int32_t>(kKeyGain));
    model.motion(1000, 200);
    EXPECT_EQ(model.hoverIndex(), static_cast<int32_t>(kMonitor));
    model.motion(700, 200); // the scope switch has no help of its own
    EXPECT_EQ(model.hoverIndex(), -1);
    EXPECT_EQ(host.count(HostCall::Set), 0);
}
