// One plug-in instance driven the way a DAW drives it: component and
// controller created from the factory, initialised with a host context and
// connected both ways; parameter values set on the controller and passed on to
// the processor with the next block; programs chosen on the controller, whose
// values the host then re-reads and passes on; output parameter changes (meters)
// collected after each block and handed back to the controller.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ComponentHandler.hpp"
#include "PluginModule.hpp"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/hosting/connectionproxy.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"

namespace hollowtap::host {

// One point of a block's output parameter changes.
struct OutputChange {
    Steinberg::Vst::ParamID id;
    Steinberg::int32 sampleOffset;
    double value; // normalised
};

class PluginInstance {
public:
    // Creates the first audio-effect class of the module's factory. Returns null
    // and fills error when the plug-in cannot be created or connected.
    static std::unique_ptr<PluginInstance> create(std::shared_ptr<PluginModule> module, std::string& error);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    Steinberg::Vst::IComponent* component() const noexcept { return fComponent.get(); }
    Steinberg::Vst::IAudioProcessor* processor() const noexcept { return fProcessor.get(); }
    Steinberg::Vst::IEditController* controller() const noexcept { return fController.get(); }
    ComponentHandler& handler() noexcept { return *fHandler; }

    // --- Parameters, as the controller presents them ---
    Steinberg::int32 parameterCount() const;
    // False when the controller knows no such ID.
    bool parameterInfo(Steinberg::Vst::ParamID id, Steinberg::Vst::ParameterInfo& info) const;
    std::vector<Steinberg::Vst::ParameterInfo> parameterInfos() const;
    double normalizedFromPlain(Steinberg::Vst::ParamID id, double plain) const;
    double plainFromNormalized(Steinberg::Vst::ParamID id, double normalized) const;
    std::string valueText(Steinberg::Vst::ParamID id, double normalized) const;
    // The controller's current normalised value.
    double controllerValue(Steinberg::Vst::ParamID id) const;
    // The controller's current value as plain.
    double controllerPlain(Steinberg::Vst::ParamID id) const;

    // --- Values from the host side (automation, the DAW's own controls) ---
    // Sets the value on the controller and passes it to the processor with the
    // next block at sampleOffset.
    void setNormalized(Steinberg::Vst::ParamID id, double normalized, Steinberg::int32 sampleOffset = 0);
    // The same with a plain value, normalised through the controller.
    void setPlain(Steinberg::Vst::ParamID id, double plain, Steinberg::int32 sampleOffset = 0);
    // A point for the processor only (an automation lane read during playback).
    void queueForProcessor(Steinberg::Vst::ParamID id, double normalized, Steinberg::int32 sampleOffset = 0);
    // Chooses a program on the controller's program-change parameter, then makes
    // one idle pass as the DAW returns to its loop; the values it loads reach the
    // processor with the next block. False if no such program.
    bool selectProgram(Steinberg::int32 index);
    // One pass of a DAW's user-interface refresh: every parameter's value, plain
    // value and text read from the controller, as a mixer strip or generic editor
    // does each frame. Holds no lock of the host's.
    void idle();
    // The program-change parameter's ID, or kNoParamId.
    Steinberg::Vst::ParamID programParameterId() const noexcept { return fProgramParameterId; }
    Steinberg::int32 programCount() const noexcept { return fProgramCount; }

    // --- Audio ---
    Steinberg::tresult setupProcessing(double sampleRate, Steinberg::int32 maxBlockSize,
                                       Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
                                       Steinberg::int32 processMode = Steinberg::Vst::kRealtime);
    Steinberg::tresult setSidechainActive(bool active);
    // setActive(true) then setProcessing(true).
    Steinberg::tresult start();
    // setProcessing(false) then setActive(false); does nothing when not started.
    void stop();
    bool started() const noexcept { return fStarted; }
    // One block. inputs: main left, main right, sidechain left, sidechain right
    // (any may be null: silence); outputs: left, right. Outputs may be the same
    // memory as the main inputs. Queued values go in as input parameter changes;
    // output parameter changes are kept (outputChanges, lastOutputValue) and, when
    // forwardOutputsToController is set, passed to the controller as a DAW does.
    Steinberg::tresult process(const float* const* inputs, float* const* outputs, Steinberg::int32 frames);
    const std::vector<OutputChange>& outputChanges() const noexcept { return fOutputChanges; }
    // Last normalised value the processor sent for id; -1 if it never sent one.
    double lastOutputValue(Steinberg::Vst::ParamID id) const;
    bool forwardOutputsToController = true;
    // False passes the processor no output parameter changes, as the API allows.
    bool offerOutputParameterChanges = true;

    // --- Project state ---
    // maxBytesPerCall: the stream moves at most this many bytes per read or
    // write (0: all that is asked for).
    std::vector<char> saveState(Steinberg::int32 maxBytesPerCall = 0);
    // As a DAW restores a project: the component's setState, then the same bytes
    // to the controller's setComponentState. Returns the component's answer.
    Steinberg::tresult loadState(const std::vector<char>& bytes, Steinberg::int32 maxBytesPerCall = 0);

    // --- Editor ---
    Steinberg::IPtr<Steinberg::IPlugView> createView(const char* type = Steinberg::Vst::ViewType::kEditor);

    // Pending points for the next block, as (id, offset, normalised).
    size_t pendingChangeCount() const noexcept { return fPending.size(); }

private:
    PluginInstance() = default;
    bool connect(std::string& error);
    void resendControllerValues();

    struct PendingChange {
        Steinberg::Vst::ParamID id;
        Steinberg::int32 sampleOffset;
        double value;
    };

    std::shared_ptr<PluginModule> fModule;
    Steinberg::IPtr<ComponentHandler> fHandler;
    Steinberg::IPtr<Steinberg::Vst::IComponent> fComponent;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> fProcessor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> fController;
    Steinberg::IPtr<Steinberg::Vst::ConnectionProxy> fComponentToController;
    Steinberg::IPtr<Steinberg::Vst::ConnectionProxy> fControllerToComponent;
    Steinberg::int32 fSampleSize = Steinberg::Vst::kSample32;
    Steinberg::int32 fProcessMode = Steinberg::Vst::kRealtime;
    std::vector<float> fSilence;
    std::vector<float> fScratch;
    bool fComponentInitialized = false;
    bool fControllerInitialized = false;
    bool fSeparateController = false;
    bool fActive = false;
    bool fStarted = false;

    Steinberg::Vst::ParamID fProgramParameterId = Steinberg::Vst::kNoParamId;
    Steinberg::int32 fProgramCount = 0;
    std::map<Steinberg::Vst::ParamID, double> fHostValues; // what the host last passed on
    std::vector<PendingChange> fPending;
    std::vector<OutputChange> fOutputChanges;
    std::map<Steinberg::Vst::ParamID, double> fLastOutputs;
    Steinberg::Vst::ParameterChanges fInputChanges;
    Steinberg::Vst::ParameterChanges fOutputParameterChanges;
};

} // namespace hollowtap::host
