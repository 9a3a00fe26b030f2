// Every colour of the editor, as 8-bit red, green, blue (alpha is always 1).
#pragma once

#include <cstdint>

namespace tavelin {

struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    constexpr bool operator==(const Rgb& o) const noexcept { return r == o.r && g == o.g && b == o.b; }
};

constexpr Rgb kColorText{235, 241, 246};
constexpr Rgb kColorMuted{147, 161, 178};
constexpr Rgb kColorAccent{100, 215, 244};
constexpr Rgb kColorBackground{11, 18, 27};
constexpr Rgb kColorPanel{17, 26, 38};
constexpr Rgb kColorZoneBox{21, 34, 47};
constexpr Rgb kColorRule{42, 55, 70}; // rules, knob and meter tracks
constexpr Rgb kColorButtonLit{34, 66, 79};
constexpr Rgb kColorButtonPlain{27, 37, 49};
constexpr Rgb kColorKnobTop{37, 51, 66};
constexpr Rgb kColorKnobBottom{16, 24, 34};
constexpr Rgb kColorMeterHot{249, 130, 115}; // level meters above 0 dB
constexpr Rgb kColorEmblemUpperStart{249, 250, 251};
constexpr Rgb kColorEmblemUpperEnd{116, 125, 137};
constexpr Rgb kColorEmblemLowerStart = kColorText;
constexpr Rgb kColorEmblemLowerEnd{109, 117, 126};

} // namespace tavelin
