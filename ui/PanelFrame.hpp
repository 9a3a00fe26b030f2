// One editor frame: the static layer, drawn again only when what it shows
// has changed, copied over the window, and the moving parts drawn on top.
// Without an offscreen framebuffer the whole panel is drawn directly.
#pragma once

#include "LayerFramebuffer.hpp"
#include "PanelPainter.hpp"
#include "StaticLayer.hpp"

START_NAMESPACE_DGL

class PanelFrame {
public:
    explicit PanelFrame(NanoVG& vg) noexcept : fVg(vg), fPainter(vg) {}

    // Inside the window's NanoVG frame (begun for width x height pixels at a
    // device pixel ratio of 1, nothing drawn yet): draws the whole panel.
    void draw(const tavelin::PanelState& state, uint width, uint height);

private:
    void drawLayer(const tavelin::PanelState& state, uint width, uint height);

    NanoVG& fVg;
    PanelPainter fPainter;
    LayerFramebuffer fLayer;
    tavelin::StaticLayerTracker fLayerContents;
};

END_NAMESPACE_DGL
