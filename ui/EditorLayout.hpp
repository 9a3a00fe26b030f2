// Geometry of the editor panel, in units of the 1080 x 780 design canvas that
// every frame is scaled onto. Drawing and pointer handling share these tables.
#pragma once

#include <cstdint>

namespace tavelin {

constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 780.0f;

// Window sizes, in pixels at a scale factor of 1; all three are 18:13.
constexpr unsigned kEditorWidth = 900;
constexpr unsigned kEditorHeight = 650;
constexpr unsigned kEditorMinWidth = 720;
constexpr unsigned kEditorMinHeight = 520;

struct KnobPlacement {
    int32_t index; // parameter index
    float x;       // centre
    float y;
    float radius;        // radius of the track's centre line
    const char* caption; // drawn under the knob
};

constexpr int kKnobCount = 13;

// clang-format off
constexpr KnobPlacement kKnobLayout[kKnobCount] = {
    {0, 170, 320, 72, "ZONA / Hz"},
    {1, 170, 490, 38, "ANCHURA / oct"},
    {2, 390, 290, 36, "UMBRAL / dB"},
    {3, 550, 290, 36, "RATIO"},
    {4, 710, 290, 36, "MAXIMO / dB"},
    {5, 390, 430, 36, "ATAQUE / ms"},
    {6, 550, 430, 36, "MANTENER / ms"},
    {7, 710, 430, 36, "RECUPERACION / ms"},
    {8, 390, 565, 32, "DETECTOR / Hz"},
    {9, 550, 565, 32, "DETECTOR / oct"},
    {17, 710, 565, 32, "GANANCIA SC / dB"},
    {14, 920, 430, 36, "EFECTO / %"},
    {15, 920, 565, 32, "SALIDA / dB"},
};
// clang-format on

// Parameter index of the program button, which holds no parameter.
constexpr int32_t kProgramButton = -1;

struct ButtonPlacement {
    int32_t index; // parameter index, or kProgramButton
    float x;       // left edge
    float y;       // top edge
    float width;
};

constexpr float kButtonHeight = 32.0f;
constexpr int kButtonCount = 7;

// Drawing order; the first two form the program row, the rest the switch row.
// clang-format off
constexpr ButtonPlacement kButtonLayout[kButtonCount] = {
    {kProgramButton, 45, 130, 695},
    {16, 770, 130, 265},  // bypass
    {10, 45, 180, 220},   // source
    {11, 280, 180, 170},  // key_filter
    {18, 465, 180, 170},  // link
    {12, 650, 180, 180},  // mode
    {13, 845, 180, 190},  // monitor
};
// clang-format on

// The two rows of buttons, bounds inclusive: a button-1 press anywhere in a
// row is the editor's, even between buttons.
constexpr float kProgramRowTop = 130.0f;
constexpr float kSwitchRowTop = 180.0f;

struct MeterPlacement {
    int32_t index; // meter parameter index
    bool isReduction;
    float x; // left edge
    float y; // label line; the bar lies from y + 14 to y + 19
    float width;
    const char* label;
    const char* internalLabel; // label while the detector hears the track itself, if different
};

constexpr int kMeterCount = 4;

// clang-format off
constexpr MeterPlacement kMeterLayout[kMeterCount] = {
    {19, false, 45, 655, 220, "ENTRADA", nullptr},
    {20, false, 295, 655, 220, "SALIDA", nullptr},
    {21, false, 545, 655, 220, "SIDECHAIN", "CONTROL INTERNO"},
    {22, true, 795, 655, 240, "REDUCCION", nullptr},
};
// clang-format on

constexpr float kKnobHitMargin = 10.0f; // canvas units beyond the radius
constexpr float kDragTravel = 180.0f;   // canvas units for the whole range
constexpr float kWheelStep = 0.01f;     // knob position per scroll unit

struct CanvasPoint {
    float x;
    float y;
};

// Maps a window position to the canvas that fills the window.
inline CanvasPoint windowToCanvas(double x, double y, unsigned windowWidth, unsigned windowHeight) noexcept
{
    return {static_cast<float>(x) * kCanvasWidth / static_cast<float>(windowWidth),
            static_cast<float>(y) * kCanvasHeight / static_cast<float>(windowHeight)};
}

// Returns the parameter index of the knob whose enlarged circle holds the point, or -1.
inline int32_t knobAt(const KnobPlacement* knobs, float x, float y) noexcept
{
    for (int row = 0; row < kKnobCount; ++row) {
        const KnobPlacement& k = knobs[row];
        const float dx = x - k.x;
        const float dy = y - k.y;
        const float reach = k.radius + kKnobHitMargin;
        if (dx * dx + dy * dy < reach * reach)
            return k.index;
    }
    return -1;
}

// Returns the row of kButtonLayout under the point, -1 for none.
inline int buttonAt(float x, float y) noexcept
{
    for (int row = 0; row < kButtonCount; ++row) {
        const ButtonPlacement& b = kButtonLayout[row];
        if (x >= b.x && x <= b.x + b.width && y >= b.y && y <= b.y + kButtonHeight)
            return row;
    }
    return -1;
}

// True when the point lies in the program row or the switch row.
inline bool inButtonRow(float y) noexcept
{
    return (y >= kProgramRowTop && y <= kProgramRowTop + kButtonHeight) ||
           (y >= kSwitchRowTop && y <= kSwitchRowTop + kButtonHeight);
}

} // namespace tavelin
