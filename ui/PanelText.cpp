#include "PanelText.hpp"

#include "FactoryPrograms.hpp"
#include "ParameterTable.hpp"

#include <cstdio>

namespace tavelin {
namespace {

// Labels of a switch button by its value; `high` only for the three-way monitor.
struct SwitchFace {
    int32_t index;
    const char* off;  // v below the middle
    const char* on;   // v above 0.5 (two-way) or from 0.5 below 1.5 (three-way)
    const char* high; // v from 1.5 up, three-way only
    bool litWhenOn;   // highlighted above 0.5, else below 0.5
};

// clang-format off
constexpr SwitchFace kSwitchFaces[] = {
    {kBypass, "ACTIVO", "BYPASS / ORIGINAL", nullptr, false},
    {kSource, "FUENTE: SIDECHAIN", "FUENTE: INTERNA", nullptr, false},
    {kKeyFilter, "DETECTOR: COMPLETO", "DETECTOR: FILTRADO", nullptr, true},
    {kLink, "DETECTOR LIBRE", "DETECTOR VINCULADO", nullptr, true},
    {kMode, "ZONA SELECTIVA", "BANDA COMPLETA", nullptr, false},
    {kMonitor, "ESCUCHA: NORMAL", "ESCUCHA: SIDECHAIN", "ESCUCHA: LO QUITADO", true},
};
// clang-format on

const char* switchLabel(const SwitchFace& face, float v) noexcept
{
    if (face.high == nullptr)
        return v > 0.5f ? face.on : face.off;
    if (v < 0.5f)
        return face.off;
    return v < 1.5f ? face.on : face.high;
}

struct HelpEntry {
    int32_t index;
    const char* text;
};

// Knobs absent here (ratio, attack, hold, output, key_gain) show the fallback.
// clang-format off
constexpr HelpEntry kHelpTexts[] = {
    {kFrequency, "ZONA: centro de frecuencias que se reduce. Modo banda completa baja toda la pista."},
    {kWidth, "ANCHURA: amplitud de la zona en octavas. La EQ es de fase minima."},
    {kThreshold, "UMBRAL: nivel del detector a partir del cual crea espacio. Mas bajo: actua mas."},
    {kDepth, "MAXIMO: limite de reduccion en dB. Empieza con 3 a 6 dB y compara."},
    {kRelease, "RECUPERACION: tiempo para devolver el espacio tras el golpe o frase. No sincroniza al tempo."},
    {kKeyFrequency, "DETECTOR: estos controles se usan al desactivar VINCULADO; requieren detector FILTRADO."},
    {kKeyWidth, "DETECTOR: estos controles se usan al desactivar VINCULADO; requieren detector FILTRADO."},
    {kMonitor, "ESCUCHA: normal, senal de control o diferencia quitada. Vuelve a NORMAL al exportar."},
    {kMix, "EFECTO: mezcla gradual del original y el procesamiento. No afecta las escuchas de diagnostico."},
};
// clang-format on

constexpr const char* kSidechainWarning =
    "Sin senal sidechain audible: revisa el envio externo en tu DAW. No se reduce sin control.";
constexpr const char* kInsertHint =
    "Inserta en la pista que cede espacio y envia la pista protagonista al sidechain.";

} // namespace

ButtonFace buttonFace(int row, const float* values, int32_t programIndex) noexcept
{
    const int32_t index = kButtonLayout[row].index;
    if (index == kProgramButton)
        return {kFactoryPrograms[programIndex].name, false};
    for (const SwitchFace& face : kSwitchFaces) {
        if (face.index != index)
            continue;
        const float v = values[index];
        return {switchLabel(face, v), face.litWhenOn ? v > 0.5f : v < 0.5f};
    }
    return {"", false};
}

Rgb knobArcColor(int32_t index, const float* values) noexcept
{
    const bool resting = (index == kKeyFrequency || index == kKeyWidth) && values[kLink] > 0.5f;
    return resting ? kColorMuted : kColorAccent;
}

bool sidechainSilent(const float* values) noexcept
{
    return values[kSource] < 0.5f && values[kKeyPeak] < kAudibleKeyDb;
}

const char* ownHelpText(int32_t hoverIndex) noexcept
{
    for (const HelpEntry& entry : kHelpTexts)
        if (entry.index == hoverIndex)
            return entry.text;
    return nullptr;
}

const char* helpText(const float* values, int32_t hoverIndex) noexcept
{
    if (const char* own = ownHelpText(hoverIndex))
        return own;
    return sidechainSilent(values) ? kSidechainWarning : kInsertHint;
}

const char* detectorStatus(const float* values) noexcept
{
    return values[kKeyPeak] > kAudibleKeyDb ? "CONTROL RECIBIDO" : "ESPERANDO CONTROL";
}

const char* meterLabel(int row, const float* values) noexcept
{
    const MeterPlacement& m = kMeterLayout[row];
    return m.internalLabel != nullptr && values[kSource] > 0.5f ? m.internalLabel : m.label;
}

void formatDb(float value, char* buf, size_t size) noexcept
{
    std::snprintf(buf, size, "%.1f dB", static_cast<double>(value));
}

} // namespace tavelin
