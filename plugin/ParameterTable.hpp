// The 23 host parameters: one constant table read by the plug-in, the engine,
// the editor and the tools. A parameter's index is its identity inside the
// system; its symbol is its key in saved projects, so neither may change.
#pragma once

#include <cmath>
#include <cstdint>

namespace tavelin {

enum ParameterIndex : uint32_t {
    kFrequency = 0, // Hz, centre of the cut zone
    kWidth,         // octaves, width of the cut zone
    kThreshold,     // dB, detector level where reduction begins
    kRatio,         // :1
    kDepth,         // dB, largest reduction
    kAttack,        // ms
    kHold,          // ms
    kRelease,       // ms
    kKeyFrequency,  // Hz, detector band centre when unlinked
    kKeyWidth,      // octaves, detector band width when unlinked
    kSource,        // switch: 0 sidechain, 1 the track itself
    kKeyFilter,     // switch: 0 full-band detector, 1 band-passed
    kMode,          // switch: 0 bell on the zone, 1 whole band
    kMonitor,       // switch: 0 normal, 1 detector, 2 what is removed
    kMix,           // %, processed share
    kOutput,        // dB, output gain
    kBypass,        // switch: 1 bypassed
    kKeyGain,       // dB, detector gain
    kLink,          // switch: 1 detector band follows the zone
    kInPeak,        // meter, dB
    kOutPeak,       // meter, dB
    kKeyPeak,       // meter, dB
    kReduction,     // meter, dB of cut
    kParameterCount
};

constexpr uint32_t kInputParameterCount = kInPeak;

struct ParameterInfo {
    const char* name;
    const char* symbol;
    const char* unit;
    float min;
    float max;
    float def;
};

// clang-format off
constexpr ParameterInfo kParameterTable[kParameterCount] = {
    {"Frecuencia",          "frequency",     "Hz",  30.0f,  12000.0f, 80.0f},
    {"Anchura",             "width",         "oct", 0.3f,   4.0f,     2.5f},
    {"Umbral",              "threshold",     "dB",  -60.0f, 0.0f,     -28.0f},
    {"Ratio",               "ratio",         ":1",  1.0f,   12.0f,    4.0f},
    {"Reduccion maxima",    "depth",         "dB",  0.0f,   18.0f,    6.0f},
    {"Ataque",              "attack",        "ms",  0.3f,   100.0f,   2.0f},
    {"Mantener",            "hold",          "ms",  0.0f,   250.0f,   25.0f},
    {"Recuperacion",        "release",       "ms",  10.0f,  1500.0f,  140.0f},
    {"Detector frecuencia", "key_frequency", "Hz",  30.0f,  12000.0f, 80.0f},
    {"Detector anchura",    "key_width",     "oct", 0.3f,   4.0f,     2.5f},
    {"Fuente",              "source",        "",    0.0f,   1.0f,     0.0f},
    {"Filtrar detector",    "key_filter",    "",    0.0f,   1.0f,     1.0f},
    {"Alcance",             "mode",          "",    0.0f,   1.0f,     0.0f},
    {"Escucha",             "monitor",       "",    0.0f,   2.0f,     0.0f},
    {"Original / efecto",   "mix",           "%",   0.0f,   100.0f,   100.0f},
    {"Salida",              "output",        "dB",  -18.0f, 6.0f,     0.0f},
    {"Bypass",              "bypass",        "",    0.0f,   1.0f,     0.0f},
    {"Ganancia detector",   "key_gain",      "dB",  -24.0f, 24.0f,    0.0f},
    {"Vincular detector",   "link",          "",    0.0f,   1.0f,     1.0f},
    {"Entrada pico",        "in_peak",       "dB",  -90.0f, 24.0f,    -90.0f},
    {"Salida pico",         "out_peak",      "dB",  -90.0f, 24.0f,    -90.0f},
    {"Sidechain pico",      "key_peak",      "dB",  -90.0f, 24.0f,    -90.0f},
    {"Reduccion",           "reduction",     "dB",  0.0f,   18.0f,    0.0f},
};
// clang-format on

// Switches only ever hold whole numbers.
constexpr bool isSwitchParameter(uint32_t index) noexcept
{
    return index == kSource || index == kKeyFilter || index == kMode || index == kMonitor ||
           index == kBypass || index == kLink;
}

constexpr bool isMeterParameter(uint32_t index) noexcept
{
    return index >= kInputParameterCount && index < kParameterCount;
}

// Limits a control value (index 0 to 18) to its range and rounds the switches,
// halves away from zero. Expects a finite value.
inline float clampParameterValue(uint32_t index, float value) noexcept
{
    const ParameterInfo& param = kParameterTable[index];
    float v = value < param.max ? value : param.max;
    v = v > param.min ? v : param.min;
    return isSwitchParameter(index) ? std::round(v) : v;
}

// Limits a meter reading (index 19 to 22) to the meter's declared range, as a
// host that trusts the range expects it; a NaN reads as the minimum.
inline float limitMeterReading(uint32_t index, float reading) noexcept
{
    const ParameterInfo& param = kParameterTable[index];
    return reading > param.min ? (reading < param.max ? reading : param.max) : param.min;
}

constexpr bool symbolsEqual(const char* a, const char* b) noexcept
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

static_assert(symbolsEqual(kParameterTable[kLink].symbol, "link"), "rows follow ParameterIndex");
static_assert(symbolsEqual(kParameterTable[kKeyGain].symbol, "key_gain"), "rows follow ParameterIndex");
static_assert(symbolsEqual(kParameterTable[kReduction].symbol, "reduction"), "rows follow ParameterIndex");
static_assert(kParameterCount == 23 && kInputParameterCount == 19, "23 parameters, 19 controls");

} // namespace tavelin
