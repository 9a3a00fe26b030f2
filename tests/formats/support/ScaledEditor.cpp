/*
 * Gives each ScaleSource a label and a builder for its format's editor. Only the Xft.dpi
 * standalone case hands on the display; the variable case passes null so the scale travels through
 * the environment instead.
 */
#include "ScaledEditor.hpp"

namespace hollowtap::formats {

const char* nameOf(ScaleSource source)
{
    switch (source) {
    case ScaleSource::Vst3BeforeAttached:
        return "Vst3ScaleBeforeAttached";
    case ScaleSource::Vst3AfterAttached:
        return "Vst3ScaleAfterAttached";
    case ScaleSource::Lv2Option:
        return "Lv2ScaleOption";
    case ScaleSource::ClapSetScale:
        return "ClapScale";
    case ScaleSource::StandaloneVariable:
        return "StandaloneScaleVariable";
    case ScaleSource::StandaloneXftDpi:
        return "StandaloneXftDpi";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

std::unique_ptr<ScaledEditor> makeScaledEditor(ScaleSource source, PrivateDisplay& display)
{
    switch (source) {
    case ScaleSource::Vst3BeforeAttached:
        return makeVst3Editor(true);
    case ScaleSource::Vst3AfterAttached:
        return makeVst3Editor(false);
    case ScaleSource::Lv2Option:
        return makeLv2Editor();
    case ScaleSource::ClapSetScale:
        return makeClapEditor();
    case ScaleSource::StandaloneVariable:
        return makeStandaloneEditor(nullptr);
    case ScaleSource::StandaloneXftDpi:
        return makeStandaloneEditor(&display);
    }
    return nullptr;
}

} // namespace hollowtap::formats
