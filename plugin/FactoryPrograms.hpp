// The six factory programs: complete sets of the 19 control values.
#pragma once

#include "ParameterTable.hpp"

namespace tavelin {

struct FactoryProgram {
    const char* name;
    float values[kInputParameterCount];
};

constexpr uint32_t kProgramCount = 6;

// One row per program; values in parameter order (frequency Hz, width oct,
// threshold dB, ratio, depth dB, attack/hold/release ms, detector Hz and oct,
// source, key_filter, mode, monitor, mix %, output dB, bypass, key_gain dB, link).
// clang-format off
constexpr FactoryProgram kFactoryPrograms[kProgramCount] = {
    //freq  width  thresh  ratio  depth  attack  hold  release  key_f  key_w  src  kfilt  mode  mon  mix  out  byp  kgain  link
    {"01 - Kick / 808",
     {  80,  2.5f,    -28,     4,     6,      2,   25,     140,    80,  2.5f,   0,     1,    0,   0, 100,   0,   0,     0,    1}},
    {"02 - Voz / instrumental",
     {2400,  2.5f,    -28,     3,     4,     12,   45,     230,  2400,  2.5f,   0,     1,    0,   0, 100,   0,   0,     0,    1}},
    {"03 - Snare / instrumentos",
     {1800,  1.6f,    -26,     4,     5,      2,   25,     130,  1800,  1.6f,   0,     1,    0,   0, 100,   0,   0,     0,    1}},
    {"04 - Bombeo de banda completa",
     { 100,     2,    -30,     6,     8,      2,   30,     220,   100,     2,   0,     0,    1,   0, 100,   0,   0,     0,    1}},
    {"05 - Separacion suave",
     {1200,     3,    -30,     2,     3,     18,   50,     280,  1200,     3,   0,     1,    0,   0, 100,   0,   0,     0,    1}},
    {"06 - Inicio neutro",
     { 100,     2,    -24,     4,     0,      5,   20,     160,   100,     2,   0,     1,    0,   0, 100,   0,   0,     0,    1}},
};
// clang-format on

} // namespace tavelin
