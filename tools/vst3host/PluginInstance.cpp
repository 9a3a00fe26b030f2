#include "PluginInstance.hpp"

#include <algorithm>

#include "ByteStream.hpp"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace hollowtap::host {

std::unique_ptr<PluginInstance> PluginInstance::create(std::shared_ptr<PluginModule> module,
                                                       std::string& error)
{
    std::unique_ptr<PluginInstance> instance(new PluginInstance());
    instance->fModule = std::move(module);
    if (!instance->connect(error))
        return nullptr;
    return instance;
}

bool PluginInstance::connect(std::string& error)
{
    const VST3::Hosting::PluginFactory& factory = fModule->factory();

    const auto classes = factory.classInfos();
    const auto effect =
        std::find_if(classes.begin(), classes.end(), [](const VST3::Hosting::ClassInfo& info) {
            return info.category() == kVstAudioEffectClass;
        });
    if (effect == classes.end()) {
        error = "the factory offers no audio effect class";
        return false;
    }

    fComponent = factory.createInstance<IComponent>(effect->ID());
    if (!fComponent) {
        error = "the factory cannot create the component";
        return false;
    }
    if (fComponent->initialize(fModule->hostContext()) != kResultOk) {
        error = "the component refuses to initialise";
        return false;
    }
    fComponentInitialized = true;

    fProcessor = FUnknownPtr<IAudioProcessor>(fComponent);
    if (!fProcessor) {
        error = "the component is no audio processor";
        return false;
    }

    TUID controllerId{};
    if (fComponent->getControllerClassId(controllerId) == kResultOk)
        fController = factory.createInstance<IEditController>(VST3::UID::fromTUID(controllerId));
    if (fController) {
        fSeparateController = true;
        if (fController->initialize(fModule->hostContext()) != kResultOk) {
            error = "the controller refuses to initialise";
            return false;
        }
        fControllerInitialized = true;
    } else {
        fController = FUnknownPtr<IEditController>(fComponent);
        if (!fController) {
            error = "the plug-in has no edit controller";
            return false;
        }
    }

    fHandler = owned(new ComponentHandler());
    fHandler->onPerformEdit = [this](ParamID id, double value) {
        fHostValues[id] = value;
        fPending.push_back({id, 0, value});
    };
    fHandler->onRestart = [this](int32 flags) {
        if (flags & kParamValuesChanged)
            resendControllerValues();
    };
    fController->setComponentHandler(fHandler.get());

    if (fSeparateController) {
        FUnknownPtr<IConnectionPoint> componentPoint(fComponent);
        FUnknownPtr<IConnectionPoint> controllerPoint(fController);
        if (componentPoint && controllerPoint) {
            fComponentToController = owned(new ConnectionProxy(componentPoint));
            fControllerToComponent = owned(new ConnectionProxy(controllerPoint));
            fComponentToController->connect(controllerPoint);
            fControllerToComponent->connect(componentPoint);
        }

        // The controller starts from the component's state, as in any DAW.
        ByteStream stream;
        if (fComponent->getState(&stream) == kResultOk) {
            stream.rewind();
            fController->setComponentState(&stream);
        }
    }

    const int32 count = fController->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (fController->getParameterInfo(i, info) != kResultOk)
            continue;
        fHostValues[info.id] = fController->getParamNormalized(info.id);
        if ((info.flags & ParameterInfo::kIsProgramChange) && fProgramParameterId == kNoParamId) {
            fProgramParameterId = info.id;
            fProgramCount = info.stepCount + 1;
        }
    }
    fInputChanges.setMaxParameters(count);
    fOutputParameterChanges.setMaxParameters(count);
    // The DAW shows the new plug-in: what the controller asks for meanwhile is settled.
    idle();
    fHandler->restartFlags.clear();
    return true;
}

PluginInstance::~PluginInstance()
{
    stop();
    // The proxies hold both sides: they must go before terminate and unload.
    if (fComponentToController)
        fComponentToController->disconnect();
    if (fControllerToComponent)
        fControllerToComponent->disconnect();
    fComponentToController = nullptr;
    fControllerToComponent = nullptr;

    if (fController)
        fController->setComponentHandler(nullptr);
    if (fControllerInitialized)
        fController->terminate();
    if (fComponentInitialized)
        fComponent->terminate();
    fController = nullptr;
    fProcessor = nullptr;
    fComponent = nullptr;
    fHandler = nullptr;
}

// --- Parameters ---

int32 PluginInstance::parameterCount() const
{
    return fController->getParameterCount();
}

bool PluginInstance::parameterInfo(ParamID id, ParameterInfo& info) const
{
    for (int32 i = 0, count = fController->getParameterCount(); i < count; ++i) {
        if (fController->getParameterInfo(i, info) == kResultOk && info.id == id)
            return true;
    }
    return false;
}

std::vector<ParameterInfo> PluginInstance::parameterInfos() const
{
    std::vector<ParameterInfo> infos;
    for (int32 i = 0, count = fController->getParameterCount(); i < count; ++i) {
        ParameterInfo info{};
        if (fController->getParameterInfo(i, info) == kResultOk)
            infos.push_back(info);
    }
    return infos;
}

double PluginInstance::normalizedFromPlain(ParamID id, double plain) const
{
    return fController->plainParamToNormalized(id, plain);
}

double PluginInstance::plainFromNormalized(ParamID id, double normalized) const
{
    return fController->normalizedParamToPlain(id, normalized);
}

std::string PluginInstance::valueText(ParamID id, double normalized) const
{
    String128 text{};
    if (fController->getParamStringByValue(id, normalized, text) != kResultOk)
        return {};
    char utf8[256]{};
    UString(text, 128).toAscii(utf8, sizeof(utf8));
    return utf8;
}

double PluginInstance::controllerValue(ParamID id) const
{
    return fController->getParamNormalized(id);
}

double PluginInstance::controllerPlain(ParamID id) const
{
    return fController->normalizedParamToPlain(id, fController->getParamNormalized(id));
}

// --- Values from the host side ---

void PluginInstance::setNormalized(ParamID id, double normalized, int32 sampleOffset)
{
    normalized = std::clamp(normalized, 0.0, 1.0);
    fController->setParamNormalized(id, normalized);
    fHostValues[id] = normalized;
    fPending.push_back({id, sampleOffset, normalized});
}

void PluginInstance::setPlain(ParamID id, double plain, int32 sampleOffset)
{
    setNormalized(id, fController->plainParamToNormalized(id, plain), sampleOffset);
}

void PluginInstance::queueForProcessor(ParamID id, double normalized, int32 sampleOffset)
{
    fPending.push_back({id, sampleOffset, normalized});
}

bool PluginInstance::selectProgram(int32 index)
{
    if (fProgramParameterId == kNoParamId || index < 0 || index >= fProgramCount)
        return false;
    setNormalized(fProgramParameterId, fController->plainParamToNormalized(fProgramParameterId, index));
    idle();
    return true;
}

void PluginInstance::idle()
{
    for (const ParameterInfo& info : parameterInfos()) {
        const double value = fController->getParamNormalized(info.id);
        fController->normalizedParamToPlain(info.id, value);
        String128 text{};
        fController->getParamStringByValue(info.id, value, text);
    }
}

void PluginInstance::resendControllerValues()
{
    for (const ParameterInfo& info : parameterInfos()) {
        if ((info.flags & ParameterInfo::kIsReadOnly) || info.id == fProgramParameterId)
            continue;
        const double value = fController->getParamNormalized(info.id);
        auto known = fHostValues.find(info.id);
        if (known != fHostValues.end() && known->second == value)
            continue;
        fHostValues[info.id] = value;
        fPending.push_back({info.id, 0, value});
    }
}

// --- Audio ---

tresult PluginInstance::setupProcessing(double sampleRate, int32 maxBlockSize, int32 sampleSize,
                                        int32 processMode)
{
    const bool wasStarted = fStarted;
    const bool wasActive = fActive;
    stop();

    ProcessSetup setup{processMode, sampleSize, maxBlockSize, sampleRate};
    const tresult result = fProcessor->setupProcessing(setup);
    if (result == kResultOk) {
        fSampleSize = sampleSize;
        fProcessMode = processMode;
    }
    if (wasStarted)
        start();
    else if (wasActive)
        fActive = fComponent->setActive(true) == kResultOk;
    return result;
}

tresult PluginInstance::setSidechainActive(bool active)
{
    return fComponent->activateBus(kAudio, kInput, 1, active);
}

tresult PluginInstance::start()
{
    if (fStarted)
        return kResultOk;
    const tresult result = fComponent->setActive(true);
    if (result != kResultOk)
        return result;
    fActive = true;
    fProcessor->setProcessing(true);
    fStarted = true;
    return kResultOk;
}

void PluginInstance::stop()
{
    if (fStarted)
        fProcessor->setProcessing(false);
    if (fActive)
        fComponent->setActive(false);
    fStarted = false;
    fActive = false;
}

tresult PluginInstance::process(const float* const* inputs, float* const* outputs, int32 frames)
{
    const size_t length = static_cast<size_t>(std::max(frames, 0));
    if (fSilence.size() < length)
        fSilence.assign(length, 0.0f);
    if (fScratch.size() < 2 * length)
        fScratch.assign(2 * length, 0.0f);

    // The SDK's buffers are not const; the plug-in only reads its inputs.
    auto inputAt = [&](int channel) {
        const float* buffer = inputs != nullptr ? inputs[channel] : nullptr;
        return const_cast<float*>(buffer != nullptr ? buffer : fSilence.data());
    };
    float* mainIn[2] = {inputAt(0), inputAt(1)};
    float* sideIn[2] = {inputAt(2), inputAt(3)};
    float* mainOut[2] = {outputs != nullptr && outputs[0] != nullptr ? outputs[0] : fScratch.data(),
                         outputs != nullptr && outputs[1] != nullptr ? outputs[1] : fScratch.data() + length};

    AudioBusBuffers inputBuses[2];
    inputBuses[0].numChannels = 2;
    inputBuses[0].channelBuffers32 = mainIn;
    inputBuses[1].numChannels = 2;
    inputBuses[1].channelBuffers32 = sideIn;
    AudioBusBuffers outputBus;
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = mainOut;

    fInputChanges.clearQueue();
    std::stable_sort(fPending.begin(), fPending.end(), [](const PendingChange& a, const PendingChange& b) {
        return a.sampleOffset < b.sampleOffset;
    });
    for (const PendingChange& change : fPending) {
        int32 index = 0;
        if (IParamValueQueue* queue = fInputChanges.addParameterData(change.id, index))
            queue->addPoint(change.sampleOffset, change.value, index);
    }
    fPending.clear();
    fOutputParameterChanges.clearQueue();

    ProcessData data;
    data.processMode = fProcessMode;
    data.symbolicSampleSize = fSampleSize;
    data.numSamples = frames;
    data.numInputs = fComponent->getBusCount(kAudio, kInput) >= 2 ? 2 : 1;
    data.numOutputs = 1;
    data.inputs = inputBuses;
    data.outputs = &outputBus;
    data.inputParameterChanges = &fInputChanges;
    data.outputParameterChanges = offerOutputParameterChanges ? &fOutputParameterChanges : nullptr;

    const tresult result = fProcessor->process(data);

    fOutputChanges.clear();
    for (int32 i = 0, count = fOutputParameterChanges.getParameterCount(); i < count; ++i) {
        IParamValueQueue* queue = fOutputParameterChanges.getParameterData(i);
        if (queue == nullptr)
            continue;
        const ParamID id = queue->getParameterId();
        int32 offset = 0;
        ParamValue value = 0.0;
        for (int32 p = 0, points = queue->getPointCount(); p < points; ++p) {
            if (queue->getPoint(p, offset, value) != kResultOk)
                continue;
            fOutputChanges.push_back({id, offset, value});
            fLastOutputs[id] = value;
        }
    }
    if (forwardOutputsToController) {
        for (const OutputChange& change : fOutputChanges)
            fController->setParamNormalized(change.id, change.value);
    }
    return result;
}

double PluginInstance::lastOutputValue(ParamID id) const
{
    const auto found = fLastOutputs.find(id);
    return found != fLastOutputs.end() ? found->second : -1.0;
}

// --- Project state ---

std::vector<char> PluginInstance::saveState(int32 maxBytesPerCall)
{
    ByteStream stream;
    stream.maxBytesPerCall = maxBytesPerCall;
    if (fComponent->getState(&stream) != kResultOk)
        return {};
    return stream.bytes();
}

tresult PluginInstance::loadState(const std::vector<char>& bytes, int32 maxBytesPerCall)
{
    ByteStream forComponent(bytes);
    forComponent.maxBytesPerCall = maxBytesPerCall;
    const tresult result = fComponent->setState(&forComponent);
    if (fSeparateController) {
        ByteStream forController(bytes);
        forController.maxBytesPerCall = maxBytesPerCall;
        fController->setComponentState(&forController);
    }
    return result;
}

// --- Editor ---

IPtr<IPlugView> PluginInstance::createView(const char* type)
{
    return owned(fController->createView(type));
}

} // namespace hollowtap::host
