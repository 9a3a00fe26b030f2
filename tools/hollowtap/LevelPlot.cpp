#include "LevelPlot.hpp"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "CliError.hpp"
#include "OutputFile.hpp"

namespace hollowtap {

namespace {

struct Colour {
    double r, g, b, a = 1.0;
};

struct Rect {
    double x, y, w, h;
};

// Canvas in pixels: two panels sharing the time axis.
constexpr int kWidth = 1280;
constexpr int kHeight = 760;
constexpr double kLeft = 120.0;
constexpr double kPlotWidth = static_cast<double>(kPlotColumns);
constexpr Rect kLevelPanel{kLeft, 110.0, kPlotWidth, 360.0};
constexpr Rect kReductionPanel{kLeft, 530.0, kPlotWidth, 160.0};
constexpr double kLevelFloorDb = -60.0;

constexpr Colour kBackground{0.11, 0.12, 0.14};
constexpr Colour kPanel{0.15, 0.16, 0.19};
constexpr Colour kGrid{0.27, 0.29, 0.33};
constexpr Colour kText{0.86, 0.88, 0.91};
constexpr Colour kDimText{0.62, 0.65, 0.70};
constexpr Colour kLead{0.95, 0.62, 0.20, 0.55};
constexpr Colour kTrack{0.45, 0.62, 0.85};
constexpr Colour kOutput{0.40, 0.85, 0.55};
constexpr Colour kReduction{0.90, 0.33, 0.30, 0.9};
constexpr Colour kReductionPeak{0.90, 0.33, 0.30, 0.35};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

void setColour(cairo_t* cr, const Colour& colour)
{
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
}

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A step of 1, 2 or 5 times a power of ten giving at most `maxTicks` ticks.
double niceStep(double span, int maxTicks)
{
    const double rough = span / maxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough)
            return factor * power;
    return 10.0 * power;
}

enum class Align { Left, Centre, Right };

void drawText(cairo_t* cr, const std::string& text, double x, double y, double size, const Colour& colour,
              Align align = Align::Left, bool bold = false)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    const double shift = align == Align::Left     ? 0.0
                         : align == Align::Centre ? extents.x_advance / 2
                                                  : extents.x_advance;
    setColour(cr, colour);
    cairo_move_to(cr, x - shift, y);
    cairo_show_text(cr, text.c_str());
}

void drawVerticalLabel(cairo_t* cr, const std::string& text, double x, double yCentre)
{
    cairo_save(cr);
    cairo_translate(cr, x, yCentre);
    cairo_rotate(cr, -M_PI / 2);
    drawText(cr, text, 0.0, 0.0, 15.0, kText, Align::Centre);
    cairo_restore(cr);
}

// Horizontal grid lines with their dB labels from `top` dB down to `bottom` dB.
void drawDbAxis(cairo_t* cr, const Rect& panel, double top, double bottom, double step)
{
    cairo_set_line_width(cr, 1.0);
    for (double db = top; db >= bottom - 1e-9; db -= step) {
        const double y = std::round(panel.y + (top - db) / (top - bottom) * panel.h) + 0.5;
        setColour(cr, kGrid);
        cairo_move_to(cr, panel.x, y);
        cairo_line_to(cr, panel.x + panel.w, y);
        cairo_stroke(cr);
        drawText(cr, numberText(db == 0.0 ? 0.0 : db), panel.x - 10, y + 5, 13.0, kDimText, Align::Right);
    }
}

void drawTimeGrid(cairo_t* cr, const Rect& panel, double seconds, double step, bool labels)
{
    cairo_set_line_width(cr, 1.0);
    for (double t = 0.0; t <= seconds + 1e-9; t += step) {
        const double x = std::round(panel.x + t / seconds * panel.w) + 0.5;
        setColour(cr, kGrid);
        cairo_move_to(cr, x, panel.y);
        cairo_line_to(cr, x, panel.y + panel.h);
        cairo_stroke(cr);
        if (labels)
            drawText(cr, numberText(t), x, panel.y + panel.h + 20, 13.0, kDimText, Align::Centre);
    }
}

double levelY(float peak)
{
    const double db = peak > 0.0f ? std::max(kLevelFloorDb, 20.0 * std::log10(peak)) : kLevelFloorDb;
    return kLevelPanel.y + std::min(1.0, -db / -kLevelFloorDb) * kLevelPanel.h;
}

// Left edge of each slice in pixels: slices are equal in time, the last one perhaps partly filled.
struct SliceGeometry {
    const LevelTrace& trace;
    const Rect& panel;

    double left(size_t slice) const
    {
        const double frames = static_cast<double>(std::max<int64_t>(trace.frames(), 1));
        const double start = static_cast<double>(slice) * static_cast<double>(trace.sliceFrames());
        return panel.x + std::min(1.0, start / frames) * panel.w;
    }
    double right(size_t slice) const
    {
        return slice + 1 < trace.slices() ? left(slice + 1) : panel.x + panel.w;
    }
};

// One value per slice: a closed area down to the panel's bottom, or a line.
template <typename ValueOf, typename ToY>
void tracePath(cairo_t* cr, const LevelTrace& trace, const Rect& panel, ValueOf valueOf, ToY toY, bool area)
{
    const SliceGeometry geometry{trace, panel};
    const double base = panel.y + panel.h;
    cairo_new_path(cr);
    if (area)
        cairo_move_to(cr, panel.x, base);
    for (size_t i = 0; i < trace.slices(); ++i) {
        const double y = toY(valueOf(i));
        if (!area && i == 0)
            cairo_move_to(cr, geometry.left(i), y);
        cairo_line_to(cr, geometry.left(i), y);
        cairo_line_to(cr, geometry.right(i), y);
    }
    if (area) {
        cairo_line_to(cr, panel.x + panel.w, base);
        cairo_close_path(cr);
    }
}

// Entries from the right edge leftwards, so the legend ends where the panel does.
void drawLegend(cairo_t* cr, double right, double y, const std::string& leadLegend)
{
    struct Entry {
        std::string text;
        Colour colour;
    };
    std::vector<Entry> entries = {{"track, dry", kTrack}, {"track, ducked", kOutput}};
    if (!leadLegend.empty())
        entries.insert(entries.begin(), {leadLegend, kLead});
    double width = 0.0;
    for (const Entry& entry : entries) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, entry.text.c_str(), &extents);
        width += 30 + extents.x_advance + 28;
    }
    double x = right - width + 28;
    for (const Entry& entry : entries) {
        setColour(cr, entry.colour);
        cairo_rectangle(cr, x, y - 11, 22, 12);
        cairo_fill(cr);
        drawText(cr, entry.text, x + 30, y, 14.0, kText);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, entry.text.c_str(), &extents);
        x += 30 + extents.x_advance + 28;
    }
}

void fillPanel(cairo_t* cr, const Rect& panel)
{
    setColour(cr, kPanel);
    cairo_rectangle(cr, panel.x, panel.y, panel.w, panel.h);
    cairo_fill(cr);
}

// Where cairo's PNG writer puts its bytes, and the first failure.
struct PngSink {
    int descriptor;
    int error = 0;
};

cairo_status_t writePng(void* closure, const unsigned char* data, unsigned int length)
{
    auto& sink = *static_cast<PngSink*>(closure);
    if (!writeFully(sink.descriptor, data, length)) {
        sink.error = errno;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

void writeLevelPlot(int descriptor, const std::string& shownPath, const LevelTrace& trace, int sampleRate,
                    const PlotLabels& labels)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight), &cairo_surface_destroy);
    Context context(cairo_create(surface.get()), &cairo_destroy);
    cairo_t* cr = context.get();
    const double seconds = std::max(static_cast<double>(trace.frames()) / sampleRate, 1e-3);

    setColour(cr, kBackground);
    cairo_paint(cr);
    drawText(cr, labels.title, kLeft, 42, 22.0, kText, Align::Left, true);
    drawText(cr, labels.subtitle, kLeft, 70, 15.0, kDimText);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14.0);
    drawLegend(cr, kLeft + kPlotWidth, 98, labels.leadLegend);

    const double timeStep = niceStep(seconds, 12);

    // Levels.
    fillPanel(cr, kLevelPanel);
    drawDbAxis(cr, kLevelPanel, 0.0, kLevelFloorDb, 10.0);
    drawTimeGrid(cr, kLevelPanel, seconds, timeStep, false);
    cairo_save(cr);
    cairo_rectangle(cr, kLevelPanel.x, kLevelPanel.y, kLevelPanel.w, kLevelPanel.h);
    cairo_clip(cr);
    if (!labels.leadLegend.empty()) {
        setColour(cr, kLead);
        tracePath(
            cr, trace, kLevelPanel, [&](size_t i) { return trace.leadPeak(i); }, levelY, true);
        cairo_fill(cr);
    }
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, kTrack);
    tracePath(
        cr, trace, kLevelPanel, [&](size_t i) { return trace.trackPeak(i); }, levelY, false);
    cairo_stroke(cr);
    setColour(cr, kOutput);
    tracePath(
        cr, trace, kLevelPanel, [&](size_t i) { return trace.outputPeak(i); }, levelY, false);
    cairo_stroke(cr);
    cairo_restore(cr);
    drawVerticalLabel(cr, "Level (dBFS, peak)", 40, kLevelPanel.y + kLevelPanel.h / 2);

    // Gain reduction, drawn downwards from 0 dB.
    float largest = 0.0f;
    for (size_t i = 0; i < trace.slices(); ++i)
        largest = std::max(largest, trace.largestReductionDb(i));
    const double reductionStep = largest > 12.0f ? 6.0 : 3.0;
    const double reductionRange =
        std::max(reductionStep * 2, std::ceil(largest / reductionStep) * reductionStep);
    fillPanel(cr, kReductionPanel);
    drawDbAxis(cr, kReductionPanel, 0.0, -reductionRange, reductionStep);
    drawTimeGrid(cr, kReductionPanel, seconds, timeStep, true);
    const auto reductionY = [&](float db) {
        return kReductionPanel.y + db / reductionRange * kReductionPanel.h;
    };
    // The largest reading of each slice, and in front of it the average: on a
    // long file a slice spans several cuts, and the two together show how deep
    // and how long they are.
    const SliceGeometry geometry{trace, kReductionPanel};
    const auto fillReduction = [&](auto valueAt, const Colour& colour) {
        cairo_new_path(cr);
        cairo_move_to(cr, kReductionPanel.x, kReductionPanel.y);
        for (size_t i = 0; i < trace.slices(); ++i) {
            cairo_line_to(cr, geometry.left(i), reductionY(valueAt(i)));
            cairo_line_to(cr, geometry.right(i), reductionY(valueAt(i)));
        }
        cairo_line_to(cr, kReductionPanel.x + kReductionPanel.w, kReductionPanel.y);
        cairo_close_path(cr);
        setColour(cr, colour);
        cairo_fill(cr);
    };
    fillReduction([&](size_t i) { return trace.largestReductionDb(i); }, kReductionPeak);
    fillReduction([&](size_t i) { return trace.meanReductionDb(i); }, kReduction);
    const double legendY = kReductionPanel.y - 12;
    setColour(cr, kReduction);
    cairo_rectangle(cr, kLeft + kPlotWidth - 300, legendY - 11, 22, 12);
    cairo_fill(cr);
    drawText(cr, "average", kLeft + kPlotWidth - 270, legendY, 14.0, kText);
    setColour(cr, kReductionPeak);
    cairo_rectangle(cr, kLeft + kPlotWidth - 160, legendY - 11, 22, 12);
    cairo_fill(cr);
    drawText(cr, "largest", kLeft + kPlotWidth - 130, legendY, 14.0, kText);
    drawVerticalLabel(cr, "Gain reduction (dB)", 40, kReductionPanel.y + kReductionPanel.h / 2);
    drawText(cr, "Time (s)", kReductionPanel.x + kReductionPanel.w / 2,
             kReductionPanel.y + kReductionPanel.h + 48, 15.0, kText, Align::Centre);

    cairo_surface_flush(surface.get());
    PngSink sink{descriptor};
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), writePng, &sink);
    if (status != CAIRO_STATUS_SUCCESS)
        throw CliError("cannot write the picture \"" + shownPath + "\": " +
                       (sink.error != 0 ? std::strerror(sink.error) : cairo_status_to_string(status)));
}

} // namespace hollowtap
