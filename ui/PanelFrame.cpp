#include "PanelFrame.hpp"

START_NAMESPACE_DGL

using namespace tavelin;

void PanelFrame::draw(const PanelState& state, uint width, uint height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    if (!fLayer.resize(width, height)) {
        fPainter.drawPanel(state, PanelParts::All, w, h);
        return;
    }
    if (fLayerContents.needsDrawing(staticLayerKey(state, width, height)))
        drawLayer(state, width, height);
    // GL commands run in order, NanoVG's at the frame's end: the copy lands
    // first, under the moving parts.
    fLayer.copyToBoundFramebuffer();
    fPainter.drawPanel(state, PanelParts::Moving, w, h);
}

void PanelFrame::drawLayer(const PanelState& state, uint width, uint height)
{
    // The window's frame holds nothing yet: set it aside for one of the
    // layer's own, then begin it again.
    fVg.cancelFrame();
    fLayer.bind(kColorBackground);
    fVg.beginFrame(width, height);
    fPainter.drawPanel(state, PanelParts::Static, static_cast<float>(width), static_cast<float>(height));
    fVg.endFrame();
    fLayer.unbind();
    fVg.beginFrame(width, height);
}

END_NAMESPACE_DGL
