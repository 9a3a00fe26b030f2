// The texts the panel shows for a given state: button labels and highlights,
// the help line, the detector status and the meter labels.
#pragma once

#include "EditorLayout.hpp"
#include "Palette.hpp"

#include <cstddef>
#include <cstdint>

namespace tavelin {

struct ButtonFace {
    const char* label;
    bool highlighted;
};

// Face of row `row` of kButtonLayout; values are the editor's 23 parameter
// values, programIndex the program the program button names (0 to 5).
ButtonFace buttonFace(int row, const float* values, int32_t programIndex) noexcept;

// Colour of a knob's value arc: muted for the detector band knobs while the
// link makes the detector follow the zone.
Rgb knobArcColor(int32_t index, const float* values) noexcept;

// The help line for the knob (or monitor switch) under the pointer, -1 for none.
const char* helpText(const float* values, int32_t hoverIndex) noexcept;

// The text of the hovered control itself, null where the fallback shows.
const char* ownHelpText(int32_t hoverIndex) noexcept;

// True when the detector listens to the sidechain and hears nothing there.
bool sidechainSilent(const float* values) noexcept;

// A detector peak above this level (dB) counts as a control signal.
constexpr float kAudibleKeyDb = -80.0f;

const char* detectorStatus(const float* values) noexcept;

const char* meterLabel(int row, const float* values) noexcept;

// Prints a level or reduction as "-12.5 dB" into buf; always terminated.
void formatDb(float value, char* buf, size_t size) noexcept;

} // namespace tavelin
