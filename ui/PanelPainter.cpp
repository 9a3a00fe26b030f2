#include "PanelPainter.hpp"

#include "Emblem.hpp"
#include "HollowtapVersion.hpp"
#include "KnobMapping.hpp"
#include "MeterScale.hpp"
#include "PanelText.hpp"
#include "StaticLayer.hpp"

START_NAMESPACE_DGL

using namespace tavelin;

namespace {

Color toColor(const Rgb& c) noexcept
{
    return Color(c.r, c.g, c.b);
}

constexpr int kLeftMiddle = NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE;
constexpr int kCentreMiddle = NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE;
constexpr int kRightMiddle = NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_MIDDLE;

constexpr float kCaptionFontSize = 10.0f;
constexpr float kButtonRadius = 6.0f;
constexpr float kKnobBodyInset = 9.0f;
constexpr float kCaptionGap = 21.0f;

// Header and footer rules span the panel's content width.
constexpr float kRuleLeft = 45.0f;
constexpr float kRuleRight = 1035.0f;
constexpr float kHeaderRuleY = 111.0f;
constexpr float kFooterRuleY = 706.0f;

constexpr float kReadoutX = 920.0f;

} // namespace

PanelPainter::PanelPainter(NanoVG& vg) noexcept
    : fVg(vg), fColorText(toColor(kColorText)), fColorMuted(toColor(kColorMuted)),
      fColorAccent(toColor(kColorAccent))
{
}

void PanelPainter::drawPanel(const PanelState& state, PanelParts parts, float width, float height)
{
    const bool still = drawsStaticParts(parts);
    const float* values = state.values;

    fVg.save();
    fVg.scale(width / kCanvasWidth, height / kCanvasHeight);
    fVg.fontFace(NANOVG_DEJAVU_SANS_TTF);

    if (parts == PanelParts::All)
        drawBackground();
    if (still) {
        drawPanelBody();
        drawHeader();
        for (int row = 0; row < kButtonCount; ++row) {
            const ButtonPlacement& b = kButtonLayout[row];
            const ButtonFace face = buttonFace(row, values, state.programIndex);
            drawButton(face.label, face.highlighted, b.x, b.y, b.width);
        }
        drawZoneBox();
    }
    drawReadout(values, parts);
    if (still) {
        for (int row = 0; row < kKnobCount; ++row)
            drawKnob(state.knobs[row], values);
        drawTagline();
    }
    for (int row = 0; row < kMeterCount; ++row) {
        const MeterPlacement& m = kMeterLayout[row];
        drawMeter(meterLabel(row, values), m.isReduction, m.x, m.y, m.width, values[m.index], parts);
    }
    drawFooter(values, state.hoverIndex, parts);

    fVg.restore();
}

void PanelPainter::drawText(float x, float y, float size, const Color& color, int align, const char* text)
{
    fVg.fontSize(size);
    fVg.fillColor(color);
    fVg.textAlign(align);
    fVg.text(x, y, text, nullptr);
}

void PanelPainter::drawRule(float y)
{
    fVg.beginPath();
    fVg.moveTo(kRuleLeft, y);
    fVg.lineTo(kRuleRight, y);
    fVg.strokeColor(toColor(kColorRule));
    fVg.strokeWidth(1.0f);
    fVg.stroke();
}

void PanelPainter::drawBackground()
{
    fVg.beginPath();
    fVg.roundedRect(0, 0, kCanvasWidth, kCanvasHeight, 0);
    fVg.fillColor(toColor(kColorBackground));
    fVg.fill();
}

void PanelPainter::drawPanelBody()
{
    fVg.beginPath();
    fVg.roundedRect(18, 18, 1044, 744, 18);
    fVg.fillColor(toColor(kColorPanel));
    fVg.fill();
}

void PanelPainter::drawEmblem(float x, float y)
{
    fVg.save();
    fVg.translate(x, y);
    fVg.scale(kEmblemScale, kEmblemScale);
    for (const EmblemShape& shape : kEmblemShapes) {
        fVg.beginPath();
        fVg.moveTo(shape.points[0].x, shape.points[0].y);
        for (int i = 1; i < shape.count; ++i)
            fVg.lineTo(shape.points[i].x, shape.points[i].y);
        fVg.closePath();
        fVg.fillPaint(fVg.linearGradient(shape.gradientStart.x, shape.gradientStart.y, shape.gradientEnd.x,
                                         shape.gradientEnd.y, toColor(shape.startColor),
                                         toColor(shape.endColor)));
        fVg.fill();
    }
    fVg.restore();
}

void PanelPainter::drawHeader()
{
    drawEmblem(48, 32);
    drawText(112, 52, 27, fColorText, kLeftMiddle, "Tavelin");
    drawText(112, 80, 10, fColorMuted, kLeftMiddle, "FREQUENCY SIDECHAIN PROCESSOR");
    drawText(1025, 50, 23, fColorAccent, kRightMiddle, "Hollowtap");
    drawText(1025, 78, 10, fColorMuted, kRightMiddle, HOLLOWTAP_VERSION_TEXT " / BETA");
    drawRule(kHeaderRuleY);
}

void PanelPainter::drawButton(const char* label, bool highlighted, float x, float y, float width)
{
    fVg.beginPath();
    fVg.roundedRect(x, y, width, kButtonHeight, kButtonRadius);
    fVg.fillColor(toColor(highlighted ? kColorButtonLit : kColorButtonPlain));
    fVg.fill();
    drawText(x + width / 2, y + kButtonHeight / 2, kCaptionFontSize, highlighted ? fColorAccent : fColorText,
             kCentreMiddle, label);
}

void PanelPainter::drawZoneBox()
{
    fVg.beginPath();
    fVg.roundedRect(45, 238, 250, 375, 14);
    fVg.fillColor(toColor(kColorZoneBox));
    fVg.fill();
}

void PanelPainter::drawReadout(const float* values, PanelParts parts)
{
    if (drawsStaticParts(parts))
        drawText(kReadoutX, 250, 11, fColorMuted, kCentreMiddle, "ESPACIO CREADO");
    if (drawsMovingParts(parts)) {
        char buf[32];
        formatDb(values[kReduction], buf, sizeof(buf));
        drawText(kReadoutX, 288, 25, fColorAccent, kCentreMiddle, buf);
        drawText(kReadoutX, 323, 9, fColorMuted, kCentreMiddle, detectorStatus(values));
    }
}

void PanelPainter::drawKnob(const KnobPlacement& knob, const float* values)
{
    const int32_t i = knob.index;
    const float cx = knob.x;
    const float cy = knob.y;
    const float r = knob.radius;
    const float position = valueToPosition(i, values[i]);
    const float strokeWidth = knobStrokeWidth(r);

    fVg.beginPath();
    fVg.arc(cx, cy, r, kKnobStartAngle, kKnobEndAngle, NanoVG::CW);
    fVg.strokeColor(toColor(kColorRule));
    fVg.strokeWidth(strokeWidth);
    fVg.stroke();

    if (position > kKnobMinArcPosition) {
        fVg.beginPath();
        fVg.arc(cx, cy, r, kKnobStartAngle, knobArcEnd(position), NanoVG::CW);
        fVg.strokeColor(toColor(knobArcColor(i, values)));
        fVg.strokeWidth(strokeWidth);
        fVg.stroke();
    }

    fVg.beginPath();
    fVg.circle(cx, cy, r - kKnobBodyInset);
    fVg.fillPaint(
        fVg.linearGradient(cx, cy - r, cx, cy + r, toColor(kColorKnobTop), toColor(kColorKnobBottom)));
    fVg.fill();

    char buf[40];
    formatKnobValue(i, values[i], buf, sizeof(buf));
    drawText(cx, cy, knobValueFontSize(r), fColorText, kCentreMiddle, buf);
    drawText(cx, cy + r + kCaptionGap, kCaptionFontSize, fColorMuted, kCentreMiddle, knob.caption);
}

void PanelPainter::drawTagline()
{
    drawText(170, 590, kCaptionFontSize, fColorMuted, kCentreMiddle, "Haz espacio sin perder el conjunto.");
}

void PanelPainter::drawMeter(const char* label, bool isReduction, float x, float y, float width,
                             float valueDb, PanelParts parts)
{
    if (drawsStaticParts(parts))
        drawText(x, y, kCaptionFontSize, fColorMuted, kLeftMiddle, label);
    if (drawsMovingParts(parts)) {
        char buf[32];
        formatDb(valueDb, buf, sizeof(buf));
        drawText(x + width, y, 11, fColorText, kRightMiddle, buf);
    }

    if (drawsStaticParts(parts)) {
        fVg.beginPath();
        fVg.roundedRect(x, y + 14, width, 5, 2);
        fVg.fillColor(toColor(kColorRule));
        fVg.fill();
    }

    if (drawsMovingParts(parts)) {
        const float fill = meterFillWidth(width, meterFillFraction(isReduction, valueDb));
        fVg.beginPath();
        fVg.roundedRect(x, y + 14, fill, 5, 2);
        fVg.fillColor(toColor(meterFillColor(isReduction, valueDb)));
        fVg.fill();
    }
}

void PanelPainter::drawFooter(const float* values, int32_t hoverIndex, PanelParts parts)
{
    if (drawsStaticParts(parts))
        drawRule(kFooterRuleY);
    const bool helpMoves = helpLineFollowsMeters(values, hoverIndex);
    if (helpMoves ? drawsMovingParts(parts) : drawsStaticParts(parts))
        drawText(45, 731, kCaptionFontSize, fColorMuted, kLeftMiddle, helpText(values, hoverIndex));
}

END_NAMESPACE_DGL
