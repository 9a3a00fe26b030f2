// Draws the editor panel from the editor's state onto a NanoVG context, in
// canvas units: the whole of it, or only its static or its moving parts (see
// StaticLayer.hpp). Every element keeps its place in the frame order; a pass
// skips the elements, or the parts of one, that it does not draw. Reads state
// only and allocates nothing.
#pragma once

#include "EditorLayout.hpp"
#include "NanoVG.hpp"
#include "StaticLayer.hpp"

START_NAMESPACE_DGL

class PanelPainter {
public:
    explicit PanelPainter(NanoVG& vg) noexcept;

    // One pass over the panel for a window (or layer) of the given size in
    // pixels. Static leaves the window background to the layer's clear colour.
    void drawPanel(const tavelin::PanelState& state, tavelin::PanelParts parts, float width, float height);

    void drawEmblem(float x, float y);
    void drawKnob(const tavelin::KnobPlacement& knob, const float* values);
    void drawButton(const char* label, bool highlighted, float x, float y, float width);
    void drawMeter(const char* label, bool isReduction, float x, float y, float width, float valueDb,
                   tavelin::PanelParts parts);

private:
    void drawBackground();
    void drawPanelBody();
    void drawHeader();
    void drawZoneBox();
    void drawReadout(const float* values, tavelin::PanelParts parts);
    void drawTagline();
    void drawFooter(const float* values, int32_t hoverIndex, tavelin::PanelParts parts);
    void drawText(float x, float y, float size, const Color& color, int align, const char* text);
    void drawRule(float y);

    NanoVG& fVg;
    const Color fColorText;
    const Color fColorMuted;
    const Color fColorAccent;
};

END_NAMESPACE_DGL
