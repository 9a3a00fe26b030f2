// The real editor under X: what it draws for known states, what the host
// receives from pointer gestures, and what reaches the panel from the host
// and from audio.
#include "EditorWindow.hpp"

#include "EditorLayout.hpp"
#include "FactoryPrograms.hpp"
#include "KnobMapping.hpp"

#include <cmath>

using namespace tavelin;
using namespace tavelin::window_test;
using Kind = hollowtap::host::EditEvent::Kind;

namespace {

// A point on a knob's arc at an angle in degrees (clockwise on screen from +x).
CanvasPoint onArc(const KnobPlacement& knob, float degrees)
{
    const float a = degrees * kPi / 180.0f;
    return {knob.x + knob.radius * std::cos(a), knob.y + knob.radius * std::sin(a)};
}

const KnobPlacement& knobFor(int32_t index)
{
    for (const KnobPlacement& k : kKnobLayout)
        if (k.index == index)
            return k;
    return kKnobLayout[0];
}

CanvasPoint buttonPoint(int32_t index, float dx = 8.0f)
{
    for (const ButtonPlacement& b : kButtonLayout)
        if (b.index == index)
            return {b.x + dx, b.y + kButtonHeight / 2};
    return {0, 0};
}

float degreesAt(int32_t index, float value)
{
    return knobArcEnd(valueToPosition(index, value)) * 180.0f / kPi;
}

// Middle of a meter's bar at canvas x.
constexpr float kMeterBarY = 655.0f + 16.5f;

} // namespace

class EditorPanel : public EditorWindowTest {
protected:
    // Colour at a canvas point, at the current window size.
    Rgb probe(float x, float y) { return canvasPixel(grab(), x, y); }
    Rgb probe(CanvasPoint p) { return probe(p.x, p.y); }

    // The point shows the colour once the editor has caught up.
    ::testing::AssertionResult shows(CanvasPoint p, const Rgb& color)
    {
        pumpUntil([&] { return static_cast<bool>(colorNear(probe(p), color)); });
        return colorNear(probe(p), color);
    }

    // Number of canvas-grid pixels in a rectangle that differ between two frames.
    int changedPixels(const Frame& a, const Frame& b, float x, float y, float w, float h) const
    {
        int n = 0;
        for (float cy = y; cy < y + h; cy += 1.0f)
            for (float cx = x; cx < x + w; cx += 1.0f)
                n += !(canvasPixel(a, cx, cy) == canvasPixel(b, cx, cy));
        return n;
    }

    // Pumps until the editor has drawn nothing for a quarter of a second.
    bool settles()
    {
        for (int attempt = 0; attempt < 40; ++attempt) {
            const long frames = editor->framesShown();
            pump(250);
            if (editor->framesShown() == frames)
                return true;
        }
        return false;
    }

    // Edits the host received from `from` on.
    std::vector<hollowtap::host::EditEvent> editsFrom(size_t from) const
    {
        return {edits().begin() + static_cast<long>(from), edits().end()};
    }

    // Expects exactly begin, perform, end on one parameter with the plain value.
    void expectOneGesture(size_t from, uint32_t index, double plain)
    {
        pumpUntil([&] { return edits().size() >= from + 3; });
        pump(60); // anything more would arrive now
        const auto e = editsFrom(from);
        ASSERT_EQ(e.size(), 3u) << kParameterTable[index].symbol;
        EXPECT_EQ(e[0].kind, Kind::Begin);
        EXPECT_EQ(e[1].kind, Kind::Perform);
        EXPECT_EQ(e[2].kind, Kind::End);
        for (const auto& edit : e)
            EXPECT_EQ(edit.id, idOf(index)) << kParameterTable[index].symbol;
        EXPECT_NEAR(plugin->plainFromNormalized(idOf(index), e[1].value), plain, 1e-3)
            << kParameterTable[index].symbol;
        EXPECT_NEAR(controllerPlain(index), plain, 1e-3) << kParameterTable[index].symbol;
    }
};

TEST_F(EditorPanel, OpensAt900By650AndKeepsItsAspectRatio)
{
    EXPECT_EQ(windowWidth(), 900);
    EXPECT_EQ(windowHeight(), 650);

    Steinberg::ViewRect wide(0, 0, 1400, 780);
    ASSERT_EQ(editor->view()->checkSizeConstraint(&wide), Steinberg::kResultTrue);
    EXPECT_NEAR(static_cast<double>(wide.getWidth()) / wide.getHeight(), 18.0 / 13.0, 0.01);

    Steinberg::ViewRect tiny(0, 0, 300, 200);
    editor->view()->checkSizeConstraint(&tiny);
    EXPECT_GE(tiny.getWidth(), 720);
    EXPECT_GE(tiny.getHeight(), 520);
}

TEST_F(EditorPanel, DefaultPanelAtTheOpeningSize)
{
    ASSERT_TRUE(shows({790, 140}, kColorButtonLit)); // the first frame is up
    saveScreenshot("editor-900x650");
    const Frame f = grab();
    EXPECT_TRUE(colorNear(canvasPixel(f, 6, 6), kColorBackground));
    EXPECT_TRUE(colorNear(canvasPixel(f, 30, 400), kColorPanel));
    EXPECT_TRUE(colorNear(canvasPixel(f, 60, 450), kColorZoneBox));
    EXPECT_TRUE(colorNear(canvasPixel(f, 790, 140), kColorButtonLit));   // ACTIVO
    EXPECT_TRUE(colorNear(canvasPixel(f, 60, 140), kColorButtonPlain));  // program
    EXPECT_TRUE(colorNear(canvasPixel(f, 860, 190), kColorButtonPlain)); // ESCUCHA: NORMAL
}

TEST_F(EditorPanel, DefaultPanelAtCanvasScale)
{
    resize(1080, 780);
    ASSERT_EQ(windowWidth(), 1080);
    ASSERT_TRUE(shows({60, 450}, kColorZoneBox));
    saveScreenshot("editor-1080x780");
    const Frame f = grab();

    struct Probe {
        const char* what;
        CanvasPoint at;
        Rgb color;
    };
    const KnobPlacement& zone = knobFor(kFrequency);
    const KnobPlacement& threshold = knobFor(kThreshold);
    const KnobPlacement& keyFrequency = knobFor(kKeyFrequency);
    const Probe probes[] = {
        {"background", {6, 6}, kColorBackground},
        {"panel", {30, 400}, kColorPanel},
        {"zone box", {60, 450}, kColorZoneBox},
        {"program button", buttonPoint(kProgramButton), kColorButtonPlain},
        {"bypass off: lit", buttonPoint(kBypass), kColorButtonLit},
        {"sidechain source: lit", buttonPoint(kSource), kColorButtonLit},
        {"filtered detector: lit", buttonPoint(kKeyFilter), kColorButtonLit},
        {"linked detector: lit", buttonPoint(kLink), kColorButtonLit},
        {"selective zone: lit", buttonPoint(kMode), kColorButtonLit},
        {"normal listening: plain", buttonPoint(kMonitor), kColorButtonPlain},
        // 80 Hz ends at about 179 degrees, -28 dB at about 279.
        {"zone arc", onArc(zone, degreesAt(kFrequency, 80) - 25), kColorAccent},
        {"zone track", onArc(zone, degreesAt(kFrequency, 80) + 25), kColorRule},
        {"threshold arc", onArc(threshold, degreesAt(kThreshold, -28) - 30), kColorAccent},
        {"threshold track", onArc(threshold, degreesAt(kThreshold, -28) + 30), kColorRule},
        {"linked detector arc", onArc(keyFrequency, 150), kColorMuted},
        {"knob body top", {threshold.x, threshold.y - threshold.radius + 12}, {35, 48, 63}},
        {"input meter, 1 unit", {45.5f, kMeterBarY}, kColorAccent},
        {"input meter track", {100, kMeterBarY}, kColorRule},
        {"reduction meter, 1 unit", {795.5f, kMeterBarY}, kColorAccent},
        {"reduction meter track", {900, kMeterBarY}, kColorRule},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(colorNear(canvasPixel(f, p.at.x, p.at.y), p.color, 4)) << p.what;

    // The 1-unit rules fall between two pixel rows: each row holds an even mix
    // of rule and panel.
    for (float y : {110.0f, 111.0f}) {
        const Rgb c = canvasPixel(f, 500, y);
        EXPECT_TRUE(colorNear(c, {29, 40, 54}, 6)) << "header rule row " << y;
        EXPECT_TRUE(colorNear(canvasPixel(f, 500, y + 595), {29, 40, 54}, 6))
            << "footer rule row " << y + 595;
    }
}

TEST_F(EditorPanel, DragOnTheZoneKnobIsOneGestureToTheHost)
{
    const size_t from = edits().size();
    const float startPos = valueToPosition(kFrequency, 80.0f);
    drag(170, 320, 230); // 90 canvas units up: half the travel
    pumpUntil([&] { return edits().size() > from && edits().back().kind == Kind::End; });

    const auto e = editsFrom(from);
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front().kind, Kind::Begin);
    EXPECT_EQ(e.back().kind, Kind::End);
    for (size_t i = 1; i + 1 < e.size(); ++i)
        EXPECT_EQ(e[i].kind, Kind::Perform);
    for (const auto& edit : e)
        EXPECT_EQ(edit.id, idOf(kFrequency));
    const double expected = 30.0 * std::pow(400.0, startPos + 0.5);
    EXPECT_NEAR(controllerPlain(kFrequency), expected, expected * 0.01);

    // Drawn: the value arc now reaches past the top.
    resize(1080, 780);
    const float end = degreesAt(kFrequency, static_cast<float>(controllerPlain(kFrequency)));
    EXPECT_TRUE(shows(onArc(knobFor(kFrequency), end - 20), kColorAccent));
    EXPECT_TRUE(shows(onArc(knobFor(kFrequency), end + 20), kColorRule));
}

TEST_F(EditorPanel, ScrollAndResetAreCompleteGestures)
{
    const KnobPlacement& mix = knobFor(kMix);
    size_t from = edits().size();
    click(mix.x, mix.y, 4); // wheel up at 100 %: stays 100
    expectOneGesture(from, kMix, 100.0);

    from = edits().size();
    click(mix.x, mix.y, 5); // wheel down: one hundredth of the travel
    expectOneGesture(from, kMix, 99.0);

    setFromHost(kOutput, -6.0);
    pump(); // the editor holds -6 before the reset
    const KnobPlacement& output = knobFor(kOutput);
    from = edits().size();
    click(output.x, output.y, 2); // X's middle button is DPF's button 3
    expectOneGesture(from, kOutput, 0.0);
}

TEST_F(EditorPanel, EverySwitchClickFlipsItsParameterAndItsHighlight)
{
    struct Case {
        uint32_t index;
        double value;
        Rgb fill;
    };
    const Case cases[] = {
        {kBypass, 1, kColorButtonPlain}, {kSource, 1, kColorButtonPlain}, {kKeyFilter, 0, kColorButtonPlain},
        {kLink, 0, kColorButtonPlain},   {kMode, 1, kColorButtonPlain},   {kMonitor, 1, kColorButtonLit},
    };
    for (const Case& c : cases) {
        const size_t from = edits().size();
        const CanvasPoint p = buttonPoint(static_cast<int32_t>(c.index), 20);
        click(p.x, p.y);
        expectOneGesture(from, c.index, c.value);
    }
    resize(1080, 780);
    for (const Case& c : cases)
        EXPECT_TRUE(shows(buttonPoint(static_cast<int32_t>(c.index)), c.fill))
            << kParameterTable[c.index].symbol;
    // With the link off, the detector knobs show accent arcs.
    EXPECT_TRUE(shows(onArc(knobFor(kKeyFrequency), 150), kColorAccent));

    const size_t from = edits().size();
    const CanvasPoint monitor = buttonPoint(kMonitor, 20);
    click(monitor.x, monitor.y);
    click(monitor.x, monitor.y);
    pumpUntil([&] { return edits().size() >= from + 6; });
    ASSERT_EQ(edits().size(), from + 6);
    EXPECT_EQ(controllerPlain(kMonitor), 0.0); // 1, 2, back to 0
}

TEST_F(EditorPanel, ProgramStepsSendEveryInputAsItsOwnGesture)
{
    setFromHost(kBypass, 1);
    pump();
    const size_t from = edits().size();
    const CanvasPoint program = buttonPoint(kProgramButton, 300);
    click(program.x, program.y);
    click(program.x, program.y);
    pumpUntil([&] { return edits().size() >= from + 2 * 3 * kInputParameterCount; });
    pump(60);

    const auto e = editsFrom(from);
    ASSERT_EQ(e.size(), 2u * 3u * kInputParameterCount);
    for (size_t g = 0; g < e.size() / 3; ++g) {
        const uint32_t index = static_cast<uint32_t>(g % kInputParameterCount);
        EXPECT_EQ(e[3 * g].kind, Kind::Begin);
        EXPECT_EQ(e[3 * g + 1].kind, Kind::Perform);
        EXPECT_EQ(e[3 * g + 2].kind, Kind::End);
        EXPECT_EQ(e[3 * g + 1].id, idOf(index));
    }
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        EXPECT_NEAR(controllerPlain(i), kFactoryPrograms[2].values[i],
                    1e-3 * (1 + std::fabs(kFactoryPrograms[2].values[i])))
            << kParameterTable[i].symbol;
}

TEST_F(EditorPanel, HostAutomationAndProgramChoiceAreDrawn)
{
    resize(1080, 780);
    const KnobPlacement& threshold = knobFor(kThreshold);
    const CanvasPoint arcStart = onArc(threshold, 160);
    ASSERT_TRUE(shows(arcStart, kColorAccent));

    setFromHost(kThreshold, -60.0); // position 0: no value arc
    setFromHost(kLink, 0.0);
    EXPECT_TRUE(shows(arcStart, kColorRule));
    EXPECT_TRUE(shows(onArc(knobFor(kKeyFrequency), 150), kColorAccent));
    EXPECT_TRUE(shows(buttonPoint(kLink), kColorButtonPlain));

    const Frame before = grab();
    ASSERT_TRUE(plugin->selectProgram(3)); // full band, unfiltered detector
    EXPECT_TRUE(shows(buttonPoint(kMode), kColorButtonPlain));
    const Frame after = grab();
    EXPECT_TRUE(colorNear(canvasPixel(after, buttonPoint(kMode).x, buttonPoint(kMode).y), kColorButtonPlain));
    EXPECT_TRUE(colorNear(canvasPixel(after, buttonPoint(kKeyFilter).x, buttonPoint(kKeyFilter).y),
                          kColorButtonPlain));
    EXPECT_TRUE(colorNear(canvasPixel(after, buttonPoint(kLink).x, buttonPoint(kLink).y), kColorButtonLit));
    EXPECT_TRUE(colorNear(canvasPixel(after, arcStart.x, arcStart.y), kColorAccent)); // -30 dB
    EXPECT_GT(changedPixels(before, after, 45, 130, 695, 32), 20) << "program name";
}

TEST_F(EditorPanel, AudioThroughTheProcessorMovesMetersAndReadout)
{
    resize(1080, 780);
    ASSERT_TRUE(shows({60, 450}, kColorZoneBox));
    const Frame silent = grab();

    // Track at -36 dB, sidechain at -6 dB on the zone: 6 dB of reduction (the depth).
    runAudio(std::pow(10.0f, -36.0f / 20.0f), 0.5f, 8);
    ASSERT_NEAR(controllerPlain(kInPeak), -36.0, 0.1);
    ASSERT_NEAR(controllerPlain(kReduction), 6.0, 0.1);
    EXPECT_TRUE(shows({795 + 75, kMeterBarY}, kColorAccent)) << "reduction: a third";
    saveScreenshot("editor-audio");
    const Frame f = grab();

    EXPECT_TRUE(colorNear(canvasPixel(f, 45 + 105, kMeterBarY), kColorAccent)) << "input: half the bar";
    EXPECT_TRUE(colorNear(canvasPixel(f, 45 + 116, kMeterBarY), kColorRule)) << "input: beyond half";
    const float keyFill = 220.0f * (72.0f - 6.0f) / 72.0f;
    EXPECT_TRUE(colorNear(canvasPixel(f, 545 + keyFill - 5, kMeterBarY), kColorAccent)) << "sidechain";
    EXPECT_TRUE(colorNear(canvasPixel(f, 545 + keyFill + 5, kMeterBarY), kColorRule)) << "sidechain end";
    EXPECT_TRUE(colorNear(canvasPixel(f, 795 + 75, kMeterBarY), kColorAccent)) << "reduction: a third";
    EXPECT_TRUE(colorNear(canvasPixel(f, 795 + 85, kMeterBarY), kColorRule)) << "reduction end";
    EXPECT_GT(changedPixels(silent, f, 860, 275, 120, 26), 20) << "readout value";
    EXPECT_GT(changedPixels(silent, f, 850, 316, 140, 14), 20) << "detector status";
    EXPECT_GT(changedPixels(silent, f, 45, 722, 500, 18), 20) << "help line leaves the warning";

    // Above 0 dB the level meters turn warm.
    runAudio(std::pow(10.0f, 3.0f / 20.0f), 0.0f, 4);
    EXPECT_TRUE(shows({200, kMeterBarY}, kColorMeterHot));
}

TEST_F(EditorPanel, HostResizeWithNothingPlayingShowsThePanelAtTheNewSize)
{
    struct Probe {
        const char* what;
        CanvasPoint at;
        Rgb color;
    };
    const Probe probes[] = {
        {"background, top left", {6, 6}, kColorBackground},
        {"background, bottom right", {1074, 774}, kColorBackground},
        {"panel", {30, 400}, kColorPanel},
        {"zone box", {60, 450}, kColorZoneBox},
        {"bypass off: lit", buttonPoint(kBypass), kColorButtonLit},
        {"input meter track", {100, kMeterBarY}, kColorRule},
        {"reduction meter track", {1000, kMeterBarY}, kColorRule},
    };
    // Larger, the smallest, larger than ever, and back. Nothing repaints once
    // the resize has been drawn: what shows then stays.
    const int sizes[][2] = {{1080, 780}, {720, 520}, {1440, 1040}, {900, 650}};
    for (const auto& size : sizes) {
        resize(size[0], size[1]);
        ASSERT_EQ(windowWidth(), size[0]);
        ASSERT_TRUE(settles()) << "the editor keeps drawing";
        const Frame f = grab();
        for (const Probe& p : probes)
            EXPECT_TRUE(colorNear(canvasPixel(f, p.at.x, p.at.y), p.color, 4))
                << p.what << " at " << size[0] << " x " << size[1];
    }
}

TEST_F(EditorPanel, MeterValuesTheEditorAlreadyHoldsDrawNothing)
{
    runAudio(std::pow(10.0f, -36.0f / 20.0f), 0.5f, 8);
    ASSERT_TRUE(shows({795 + 75, kMeterBarY}, kColorAccent)) << "the meters have arrived";
    ASSERT_TRUE(settles());
    const auto meter = idOf(kInPeak);
    const double held = plugin->controllerValue(meter);

    // A host that passes every block's meters on, changed or not.
    long frames = editor->framesShown();
    for (int tick = 0; tick < 10; ++tick) {
        plugin->controller()->setParamNormalized(meter, held);
        pump(20);
    }
    EXPECT_EQ(editor->framesShown(), frames);

    plugin->controller()->setParamNormalized(meter, held + 0.01);
    EXPECT_TRUE(pumpUntil([&] { return editor->framesShown() > frames; }));
}
