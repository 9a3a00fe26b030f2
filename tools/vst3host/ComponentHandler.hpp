// The host's side of IComponentHandler: what the controller (and its editor)
// tells the host. Records every call in order and hands them to the instance.
#pragma once

#include <functional>
#include <vector>

#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace hollowtap::host {

struct EditEvent {
    enum class Kind { Begin, Perform, End };
    Kind kind;
    Steinberg::Vst::ParamID id;
    double value; // normalised; 0 for Begin and End
};

class ComponentHandler final : public Steinberg::Vst::IComponentHandler {
public:
    std::function<void(Steinberg::Vst::ParamID, double)> onPerformEdit;
    std::function<void(Steinberg::int32)> onRestart;

    std::vector<EditEvent> edits;
    std::vector<Steinberg::int32> restartFlags;

    ComponentHandler(){FUNKNOWN_CTOR}

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    virtual ~ComponentHandler(){FUNKNOWN_DTOR} DECLARE_FUNKNOWN_METHODS
};

} // namespace hollowtap::host
