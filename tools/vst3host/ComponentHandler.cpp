#include "ComponentHandler.hpp"

using namespace Steinberg;

namespace hollowtap::host {

IMPLEMENT_FUNKNOWN_METHODS(ComponentHandler, Vst::IComponentHandler, Vst::IComponentHandler::iid)

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id)
{
    edits.push_back({EditEvent::Kind::Begin, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    edits.push_back({EditEvent::Kind::Perform, id, valueNormalized});
    if (onPerformEdit)
        onPerformEdit(id, valueNormalized);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id)
{
    edits.push_back({EditEvent::Kind::End, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
    restartFlags.push_back(flags);
    if (onRestart)
        onRestart(flags);
    return kResultOk;
}

} // namespace hollowtap::host
