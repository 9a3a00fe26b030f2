// The maker's emblem: a tap whose tapered spout points into a hollow, drawn
// as two gradient-filled polygons in emblem units (0.36 canvas units each).
// Both shapes are symmetric about x = 54.5.
#pragma once

#include "Palette.hpp"

#include <iterator>

namespace tavelin {

struct EmblemPoint {
    float x;
    float y;
};

struct EmblemShape {
    const EmblemPoint* points;
    int count;
    EmblemPoint gradientStart;
    Rgb startColor;
    EmblemPoint gradientEnd;
    Rgb endColor;
};

constexpr float kEmblemScale = 0.36f;

// Upper shape: the tap, a chamfered bar over a spout that narrows to a point.
// clang-format off
constexpr EmblemPoint kEmblemTap[] = {
    {-15, 0}, {124, 0}, {124, 22}, {76, 46}, {67, 148}, {54.5f, 169}, {42, 148}, {33, 46}, {-15, 22},
};
// clang-format on

// Lower shape: the hollow, a chevron whose inner point sits under the spout.
// clang-format off
constexpr EmblemPoint kEmblemHollow[] = {
    {-15, 114}, {9, 114}, {54.5f, 190}, {100, 114}, {124, 114}, {54.5f, 217},
};
// clang-format on

// clang-format off
constexpr EmblemShape kEmblemShapes[] = {
    {kEmblemTap, static_cast<int>(std::size(kEmblemTap)), {0, 0}, kColorEmblemUpperStart, {95, 180}, kColorEmblemUpperEnd},
    {kEmblemHollow, static_cast<int>(std::size(kEmblemHollow)), {0, 115}, kColorEmblemLowerStart, {20, 220}, kColorEmblemLowerEnd},
};
// clang-format on

} // namespace tavelin
