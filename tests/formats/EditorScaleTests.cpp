// The editor at the scale factors of common screens (100 %, 125 %, 150 %, 200 %)
// in every format, the scale brought as each format's host brings it, on an X
// server of the test's own. At scale s the window opens at 900·s x 650·s, asks
// for a minimum of 720·s x 520·s with the aspect ratio held, the size the host
// is told before the editor exists agrees, and the panel fills the window: its
// parts lie at the same canvas positions as at scale 1, and its text is drawn
// from the font at the window's pixel size, not magnified. A host's change of
// scale while the editor is open resizes it in proportion.
#include "ScaledEditor.hpp"

#include "EditorLayout.hpp"
#include "Palette.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace std::chrono;
using namespace tavelin;

namespace hollowtap::formats {
namespace {

// Room for the editor at twice its size and for a window a user made larger.
constexpr int kScreenWidth = 2560;
constexpr int kScreenHeight = 1600;
constexpr milliseconds kSettleTimeout{20000};

// Where the probes look, in canvas units: the ratio knob, the box of the
// reduction readout's value (centred on x 920, y 288, 25 units high) and the
// bar of the input meter.
constexpr const KnobPlacement& kRatioKnob = kKnobLayout[3];
constexpr float kReadoutLeft = 850, kReadoutRight = 990, kReadoutTop = 270, kReadoutBottom = 306;
constexpr float kReadoutCentreX = 920;
constexpr const MeterPlacement& kInputMeter = kMeterLayout[0];
constexpr float kInputMeterRight = kInputMeter.x + kInputMeter.width;
constexpr float kMeterBarMiddle = kInputMeter.y + 16.5f;
// Antialiased text made at its pixel size goes from panel to ink within about
// one pixel per edge; magnified twofold, within two.
constexpr float kSharpEdgePixels = 1.5f;

int channelDistance(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A pixel that is not plain panel: the threshold is half the contrast of the
// faintest thing looked for, a knob's or meter's track.
bool marked(const Rgb& c)
{
    return channelDistance(c, kColorPanel) > channelDistance(kColorRule, kColorPanel) / 2;
}

// How much of a pixel the readout's text covers, 0 to 1.
float coverage(const Rgb& c)
{
    return static_cast<float>(channelDistance(c, kColorPanel)) /
           static_cast<float>(channelDistance(kColorAccent, kColorPanel));
}

bool ink(const Rgb& c)
{
    return coverage(c) > 0.5f;
}

// What one frame shows, positions in canvas units.
struct PanelReading {
    float knobLeft = 0, knobRight = 0, knobTop = 0;             // outer edges of the ratio knob's ring
    float inkLeft = 0, inkRight = 0, inkTop = 0, inkBottom = 0; // the reduction readout's text
    float meterRight = 0;                                       // right end of the input meter's track
    // Across the readout's text a third of the way down: the median width in
    // pixels of its strokes, and how many pixels an edge takes to go from
    // panel to ink (one for a glyph made at this size, more for a magnified
    // one, whose edges are spread).
    float strokeWidth = 0;
    float edgePixels = 0;
};

float median(std::vector<float> values)
{
    if (values.empty())
        return 0.0f;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class CanvasImage {
public:
    explicit CanvasImage(const WindowImage& image) : fImage(image) {}

    int pixelX(float x) const { return static_cast<int>(std::floor(x * fImage.width / kCanvasWidth)); }
    int pixelY(float y) const { return static_cast<int>(std::floor(y * fImage.height / kCanvasHeight)); }
    float canvasX(float px) const { return px * kCanvasWidth / fImage.width; }
    float canvasY(float py) const { return py * kCanvasHeight / fImage.height; }
    Rgb at(float x, float y) const { return fImage.at(pixelX(x), pixelY(y)); }

    // From canvas x `from` toward `to` along canvas row y, the canvas x of the
    // first pixel edge where `is` holds.
    float firstEdgeAlongRow(float y, float from, float to, const std::function<bool(const Rgb&)>& is) const
    {
        const int row = pixelY(y);
        const int step = to > from ? 1 : -1;
        for (int px = pixelX(from); px != pixelX(to); px += step)
            if (is(fImage.at(px, row)))
                return canvasX(static_cast<float>(step > 0 ? px : px + 1));
        return to;
    }

    float firstEdgeAlongColumn(float x, float from, float to, const std::function<bool(const Rgb&)>& is) const
    {
        const int column = pixelX(x);
        for (int py = pixelY(from); py < pixelY(to); ++py)
            if (is(fImage.at(column, py)))
                return canvasY(static_cast<float>(py));
        return to;
    }

    PanelReading read() const
    {
        PanelReading r;
        const KnobPlacement& k = kRatioKnob;
        const float reach = k.radius + 20;
        r.knobLeft = firstEdgeAlongRow(k.y, k.x - reach, k.x, marked);
        r.knobRight = firstEdgeAlongRow(k.y, k.x + reach, k.x, marked);
        r.knobTop = firstEdgeAlongColumn(k.x, k.y - reach, k.y, marked);
        r.meterRight =
            firstEdgeAlongRow(kMeterBarMiddle, kInputMeterRight + 15, kInputMeterRight - 15, marked);

        int left = fImage.width, right = -1, top = fImage.height, bottom = -1;
        for (int py = pixelY(kReadoutTop); py < pixelY(kReadoutBottom); ++py)
            for (int px = pixelX(kReadoutLeft); px < pixelX(kReadoutRight); ++px)
                if (ink(fImage.at(px, py))) {
                    left = std::min(left, px);
                    right = std::max(right, px + 1);
                    top = std::min(top, py);
                    bottom = std::max(bottom, py + 1);
                }
        r.inkLeft = canvasX(static_cast<float>(left));
        r.inkRight = canvasX(static_cast<float>(right));
        r.inkTop = canvasY(static_cast<float>(top));
        r.inkBottom = canvasY(static_cast<float>(bottom));

        // A stroke is a run of pixels the text touches (a tenth or more); its
        // width counts those covered more than half, each of its edges those
        // partly covered before (or after) the first (or last) one covered
        // whole. Medians, as strokes that meet make a wider run.
        const int row = top + (bottom - top) / 3;
        std::vector<float> widths;
        std::vector<float> edges;
        for (int px = left; px < right;) {
            std::vector<float> run;
            for (; px < right && coverage(fImage.at(px, row)) >= 0.1f; ++px)
                run.push_back(coverage(fImage.at(px, row)));
            if (run.empty()) {
                ++px;
                continue;
            }
            widths.push_back(
                static_cast<float>(std::count_if(run.begin(), run.end(), [](float c) { return c > 0.5f; })));
            const auto whole = [](float c) { return c >= 0.85f; };
            const auto first = std::find_if(run.begin(), run.end(), whole);
            if (first == run.end())
                continue;
            const auto last = std::find_if(run.rbegin(), run.rend(), whole);
            const auto partial = [](float c) { return c > 0.15f && c < 0.85f; };
            edges.push_back(static_cast<float>(std::count_if(run.begin(), first, partial)));
            edges.push_back(static_cast<float>(std::count_if(run.rbegin(), last, partial)));
        }
        r.strokeWidth = median(widths);
        r.edgePixels = median(edges);
        return r;
    }

private:
    const WindowImage& fImage;
};

struct Case {
    ScaleSource source;
    double scale;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    char scale[16];
    std::snprintf(scale, sizeof(scale), "%g", info.param.scale);
    std::string name = std::string(nameOf(info.param.source)) + "_" + scale;
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
}

// 900·s, as DPF scales the opening size (truncated); a window resized since
// may round instead.
::testing::AssertionResult sizeNear(PixelSize actual, double width, double height)
{
    if (std::fabs(actual.width - width) < 1.0 && std::fabs(actual.height - height) < 1.0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.width << " x " << actual.height << ", expected " << width << " x " << height;
}

class EditorScaleFixture {
protected:
    void startDisplay()
    {
        std::string error;
        fDisplay = PrivateDisplay::start(kScreenWidth, kScreenHeight, error);
        if (!fDisplay)
            GTEST_SKIP() << error;
        fProbe = std::make_unique<WindowProbe>();
        ASSERT_TRUE(fProbe->connected());
    }

    void stopDisplay()
    {
        fProbe.reset();
        fDisplay.reset();
    }

    std::unique_ptr<ScaledEditor> openAt(ScaleSource source, double scale)
    {
        std::unique_ptr<ScaledEditor> editor = makeScaledEditor(source, *fDisplay);
        std::string error;
        EXPECT_TRUE(editor->open(scale, error)) << error;
        return editor;
    }

    // Pumps until the editor's window shows the same whole frame twice in a
    // row at a size that has stopped changing, the panel's background at two
    // opposite corners; that frame.
    WindowImage settle(ScaledEditor& editor)
    {
        const auto end = steady_clock::now() + kSettleTimeout;
        WindowImage last;
        while (steady_clock::now() < end) {
            editor.pump(milliseconds(150));
            WindowImage now = fProbe->grab(editor.window());
            const CanvasImage canvas(now);
            const bool drawn = now.width > 0 && canvas.at(4, 4) == kColorBackground &&
                               canvas.at(kCanvasWidth - 4, kCanvasHeight - 4) == kColorBackground;
            if (drawn && now.width == last.width && now.height == last.height && now.pixels == last.pixels)
                return now;
            last = std::move(now);
        }
        ADD_FAILURE() << "the editor's window did not settle on a drawn panel";
        return last;
    }

    // Size, hints and panel of the settled window at scale s.
    void expectScaledWindow(ScaledEditor& editor, const WindowImage& frame, double s, double width,
                            double height)
    {
        EXPECT_TRUE(sizeNear({frame.width, frame.height}, width, height)) << "window";
        const SizeHints hints = fProbe->hints(editor.window());
        ASSERT_TRUE(hints.hasMinimum);
        EXPECT_TRUE(sizeNear(hints.minimum, kEditorMinWidth * s, kEditorMinHeight * s)) << "minimum size";
        ASSERT_TRUE(hints.hasAspect);
        for (const PixelSize& aspect : {hints.minAspect, hints.maxAspect})
            EXPECT_NEAR(static_cast<double>(aspect.width) / aspect.height, 18.0 / 13.0, 0.005)
                << "aspect ratio";

        // The canvas fills the window: its background at the far corner, the
        // panel's rounded corner, and the panel's right edge 18 units in.
        const CanvasImage canvas(frame);
        EXPECT_EQ(canvas.at(kCanvasWidth - 2, kCanvasHeight - 2), kColorBackground);
        EXPECT_EQ(canvas.at(kCanvasWidth - 21, kCanvasHeight - 21), kColorBackground) << "rounded corner";
        EXPECT_EQ(canvas.at(kCanvasWidth - 26, 400), kColorPanel);
        EXPECT_EQ(canvas.at(kCanvasWidth - 12, 400), kColorBackground);
    }

    // The panel's parts where they are at scale 1. Each reading is exact to a
    // pixel (glyphs also snap to the pixel grid), so the two may differ by a
    // pixel of each window, in canvas units.
    void expectSamePlaces(const PanelReading& at, const PanelReading& reference, int width)
    {
        const double slack = kCanvasWidth / kEditorWidth + kCanvasWidth / width;
        EXPECT_NEAR(at.knobLeft, reference.knobLeft, slack) << "ratio knob, left";
        EXPECT_NEAR(at.knobRight, reference.knobRight, slack) << "ratio knob, right";
        EXPECT_NEAR(at.knobTop, reference.knobTop, slack) << "ratio knob, top";
        EXPECT_NEAR(at.inkLeft, reference.inkLeft, slack) << "readout text, left";
        EXPECT_NEAR(at.inkRight, reference.inkRight, slack) << "readout text, right";
        EXPECT_NEAR(at.inkTop, reference.inkTop, slack) << "readout text, top";
        EXPECT_NEAR(at.inkBottom, reference.inkBottom, slack) << "readout text, bottom";
        EXPECT_NEAR(at.meterRight, reference.meterRight, slack) << "input meter's end";
    }

    // Writes the editor's window as PNG into the screenshot folder.
    void saveScreenshot(ScaledEditor& editor, const std::string& name)
    {
        ::mkdir(HOLLOWTAP_SCREENSHOT_DIR, 0755);
        char command[512];
        std::snprintf(command, sizeof(command), "import -window 0x%lx '%s/%s.png'", editor.window(),
                      HOLLOWTAP_SCREENSHOT_DIR, name.c_str());
        EXPECT_EQ(std::system(command), 0) << command;
    }

    std::unique_ptr<PrivateDisplay> fDisplay;
    std::unique_ptr<WindowProbe> fProbe;
};

class EditorScaleTest : public EditorScaleFixture, public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { startDisplay(); }
    void TearDown() override { stopDisplay(); }
};

TEST_P(EditorScaleTest, OpensAtTheScaledSizeWithThePanelInPlace)
{
    const auto [source, s] = GetParam();

    // The same panel at scale 1, through the same format.
    PanelReading reference;
    {
        auto editor = openAt(source, 1.0);
        ASSERT_FALSE(HasFailure());
        const WindowImage frame = settle(*editor);
        reference = CanvasImage(frame).read();
        // Where the layout puts them, so that the comparison means something.
        EXPECT_NEAR((reference.knobLeft + reference.knobRight) / 2, kRatioKnob.x, 1.0);
        EXPECT_NEAR(kRatioKnob.y - reference.knobTop, reference.knobRight - kRatioKnob.x, 1.0);
        EXPECT_NEAR((reference.inkLeft + reference.inkRight) / 2, kReadoutCentreX, 1.5);
        EXPECT_NEAR(reference.meterRight, kInputMeterRight, 1.0);
        ASSERT_GT(reference.strokeWidth, 0.0f);
        EXPECT_LE(reference.edgePixels, kSharpEdgePixels);
        if (s == 1.0)
            expectScaledWindow(*editor, frame, 1.0, kEditorWidth, kEditorHeight);
    }
    if (s == 1.0)
        return;

    auto editor = openAt(source, s);
    ASSERT_FALSE(HasFailure());
    const WindowImage frame = settle(*editor);
    if (const std::optional<PixelSize> told = editor->sizeBeforeOpening()) {
        EXPECT_TRUE(sizeNear(*told, kEditorWidth * s, kEditorHeight * s)) << "size told before opening";
    }
    expectScaledWindow(*editor, frame, s, kEditorWidth * s, kEditorHeight * s);

    char name[64];
    std::snprintf(name, sizeof(name), "editor-%s-%g", nameOf(source), s);
    saveScreenshot(*editor, name);
    const PanelReading reading = CanvasImage(frame).read();
    expectSamePlaces(reading, reference, frame.width);
    // Glyphs made at this size, not the scale-1 ones magnified.
    EXPECT_LE(reading.strokeWidth, s * reference.strokeWidth + 1.0f)
        << "scale 1: " << reference.strokeWidth << " pixels";
    EXPECT_LE(reading.edgePixels, kSharpEdgePixels);
    std::printf("%s at %g: %d x %d; strokes %.0f pixels wide, edges of %.2f pixels (%.0f and %.2f at 1)\n",
                nameOf(source), s, frame.width, frame.height, reading.strokeWidth, reading.edgePixels,
                reference.strokeWidth, reference.edgePixels);
}

std::vector<Case> everyFormatAndScale()
{
    const ScaleSource sources[] = {ScaleSource::Vst3BeforeAttached, ScaleSource::Vst3AfterAttached,
                                   ScaleSource::Lv2Option,          ScaleSource::ClapSetScale,
                                   ScaleSource::StandaloneVariable, ScaleSource::StandaloneXftDpi};
    std::vector<Case> cases;
    for (ScaleSource source : sources)
        for (double s : {1.0, 1.25, 1.5, 2.0})
            cases.push_back({source, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, EditorScaleTest, ::testing::ValuesIn(everyFormatAndScale()), caseName);

// A window moved to a screen of another density, after the user made it
// larger: the host's new scale resizes it in proportion, minimum included.
class ScaleChangeTest : public EditorScaleFixture, public ::testing::TestWithParam<ScaleSource> {
protected:
    void SetUp() override { startDisplay(); }
    void TearDown() override { stopDisplay(); }
};

TEST_P(ScaleChangeTest, ScaleChangeWhileOpenResizesInProportion)
{
    auto editor = openAt(GetParam(), 1.0);
    ASSERT_FALSE(HasFailure());
    const PanelReading reference = CanvasImage(settle(*editor)).read();

    ASSERT_TRUE(editor->resizeFromHost(1080, 780));
    WindowImage frame = settle(*editor);
    ASSERT_TRUE(sizeNear({frame.width, frame.height}, 1080, 780));

    for (double s : {2.0, 1.5, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "scale " << s);
        ASSERT_TRUE(editor->changeScale(s));
        frame = settle(*editor);
        expectScaledWindow(*editor, frame, s, 1080 * s, 780 * s);
        expectSamePlaces(CanvasImage(frame).read(), reference, frame.width);
    }
}

INSTANTIATE_TEST_SUITE_P(PlugInFormats, ScaleChangeTest,
                         ::testing::Values(ScaleSource::Vst3AfterAttached, ScaleSource::Lv2Option,
                                           ScaleSource::ClapSetScale),
                         [](const ::testing::TestParamInfo<ScaleSource>& info) {
                             return nameOf(info.param);
                         });

} // namespace
} // namespace hollowtap::formats
