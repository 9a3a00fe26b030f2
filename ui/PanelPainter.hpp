// Draws the whole editor panel from the editor's state onto a NanoVG context,
// in canvas units. Reads state only and allocates nothing.
#pragma once

#include "EditorLayout.hpp"
#include "NanoVG.hpp"

START_NAMESPACE_DGL

class PanelPainter {
public:
    explicit PanelPainter(NanoVG& vg) noexcept;

    // One full frame for a window (or framebuffer) of the given size.
    void drawFrame(const float* values, const tavelin::KnobPlacement* knobs, int32_t hoverIndex,
                   int32_t programIndex, float width, float height);

    void drawEmblem(float x, float y);
    void drawKnob(const tavelin::KnobPlacement& knob, const float* values);
    void drawButton(const char* label, bool highlighted, float x, float y, float width);
    void drawMeter(const char* label, bool isReduction, float x, float y, float width, float valueDb);

private:
    void drawBackground();
    void drawHeader();
    void drawZoneBox();
    void drawReadout(const float* values);
    void drawTagline();
    void drawFooter(const float* values, int32_t hoverIndex);
    void drawText(float x, float y, float size, const Color& color, int align, const char* text);
    void drawRule(float y);

    NanoVG& fVg;
    const Color fColorText;
    const Color fColorMuted;
    const Color fColorAccent;
};

END_NAMESPACE_DGL
