// The panel in two layers. What only changes with a control value, the
// program, the hover or the window size (background, panel, header, buttons,
// zone box, knobs, captions, meter labels and tracks, rules) is drawn once
// into an offscreen layer; each frame copies it and draws the parts that move
// with the meters on top: the reduction readout, the detector status, the
// meter values and fills, and the help line while its text follows the
// detector. This file decides, without a window, what the layer shows and
// when it must be drawn again.
#pragma once

#include "EditorLayout.hpp"
#include "ParameterTable.hpp"

#include <cstdint>

namespace tavelin {

// What one frame of the panel is drawn from.
struct PanelState {
    const float* values;        // the editor's 23 parameter values, by index
    const KnobPlacement* knobs; // the 13 knob rows
    int32_t hoverIndex;         // control under the pointer, -1 for none
    int32_t programIndex;       // program named by the program button
};

// Which parts of the panel a drawing pass draws.
enum class PanelParts {
    Static, // the layer: everything that does not follow the meters
    Moving, // the parts that follow the meters, over a copy of the layer
    All,    // the whole panel in one pass, background included
};

constexpr bool drawsStaticParts(PanelParts parts) noexcept
{
    return parts != PanelParts::Moving;
}
constexpr bool drawsMovingParts(PanelParts parts) noexcept
{
    return parts != PanelParts::Static;
}

// True when the help line shows the fallback text that warns of a silent
// sidechain, so that it changes with the detector's meter.
bool helpLineFollowsMeters(const float* values, int32_t hoverIndex) noexcept;

// Everything the layer shows, compared bit for bit (a NaN that the host
// repeats is no change).
struct StaticLayerKey {
    uint32_t width; // pixels
    uint32_t height;
    uint32_t controlBits[kInputParameterCount]; // the 19 control values' bit patterns
    int32_t programIndex;
    const char* helpText; // the help line when the layer holds it, else null

    bool operator==(const StaticLayerKey& other) const noexcept;
    bool operator!=(const StaticLayerKey& other) const noexcept { return !(*this == other); }
};

StaticLayerKey staticLayerKey(const PanelState& state, uint32_t width, uint32_t height) noexcept;

// Remembers what the layer holds.
class StaticLayerTracker {
public:
    // True when the layer does not show `key` yet; it is then taken as drawn.
    bool needsDrawing(const StaticLayerKey& key) noexcept;

private:
    StaticLayerKey fDrawn{};
    bool fValid = false;
};

} // namespace tavelin
