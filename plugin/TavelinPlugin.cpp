#include "TavelinPlugin.hpp"

#include <cmath>

#include "HollowtapVersion.hpp"

START_NAMESPACE_DISTRHO

using namespace tavelin;

TavelinPlugin::TavelinPlugin() : Plugin(kParameterCount, kProgramCount, 0)
{
    for (uint32_t i = 0; i < kParameterCount; ++i)
        fParameterValues[i].store(kParameterTable[i].def);
}

const char* TavelinPlugin::getLabel() const
{
    return "TavelinHollowtap";
}

const char* TavelinPlugin::getDescription() const
{
    return "Tavelin Hollowtap: frequency-selective sidechain ducking, stereo-linked detection and "
           "difference monitoring. 0.1.0 beta.";
}

const char* TavelinPlugin::getMaker() const
{
    return "Tavelin";
}
const char* TavelinPlugin::getHomePage() const
{
    return "";
}
const char* TavelinPlugin::getLicense() const
{
    return "Proprietary";
}
uint32_t TavelinPlugin::getVersion() const
{
    return d_version(HOLLOWTAP_VERSION_MAJOR, HOLLOWTAP_VERSION_MINOR, HOLLOWTAP_VERSION_PATCH);
}
int64_t TavelinPlugin::getUniqueId() const
{
    return DISTRHO_PLUGIN_UNIQUE_ID;
}

void TavelinPlugin::initAudioPort(bool input, uint32_t index, AudioPort& port)
{
    Plugin::initAudioPort(input, index, port);

    if (input && index >= 2) {
        port.hints = kAudioPortIsSidechain;
        port.groupId = kPortGroupNone;
        port.name = index == 2 ? "Sidechain L" : "Sidechain R";
    } else {
        port.groupId = kPortGroupStereo;
    }
}

void TavelinPlugin::initParameter(uint32_t index, Parameter& parameter)
{
    if (index >= kParameterCount)
        return;

    const ParameterInfo& param = kParameterTable[index];
    parameter.name = param.name;
    parameter.symbol = param.symbol;
    parameter.unit = param.unit;
    parameter.ranges.def = param.def;
    parameter.ranges.min = param.min;
    parameter.ranges.max = param.max;

    if (isMeterParameter(index))
        parameter.hints = kParameterIsOutput;
    else if (index == kBypass)
        parameter.hints = kParameterIsAutomatable | kParameterIsBoolean;
    else if (isSwitchParameter(index))
        parameter.hints = kParameterIsAutomatable | kParameterIsInteger;
    else
        parameter.hints = kParameterIsAutomatable;

    parameter.designation = index == kBypass ? kParameterDesignationBypass : kParameterDesignationNull;
}

void TavelinPlugin::initProgramName(uint32_t index, String& programName)
{
    if (index < kProgramCount)
        programName = kFactoryPrograms[index].name;
}

float TavelinPlugin::getParameterValue(uint32_t index) const
{
    return index < kParameterCount ? fParameterValues[index].load() : 0.0f;
}

void TavelinPlugin::setParameterValue(uint32_t index, float value)
{
    if (index >= kInputParameterCount || !std::isfinite(value))
        return;
    fParameterValues[index].store(clampParameterValue(index, value));
}

void TavelinPlugin::loadProgram(uint32_t index)
{
    if (index >= kProgramCount)
        return;
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        setParameterValue(i, kFactoryPrograms[index].values[i]);
}

void TavelinPlugin::refreshSettings() noexcept
{
    for (uint32_t i = 0; i < kInputParameterCount; ++i) {
        const float v = fParameterValues[i].load();
        if (std::isfinite(v))
            fEngine.settings[i] = clampParameterValue(i, v);
    }
}

void TavelinPlugin::publishMeters() noexcept
{
    // Every format passes these on as they are stored, so each is limited here:
    // a meter pins at the end of its range in every host.
    fParameterValues[kInPeak].store(limitMeterReading(kInPeak, fEngine.meters.in_peak));
    fParameterValues[kOutPeak].store(limitMeterReading(kOutPeak, fEngine.meters.out_peak));
    fParameterValues[kKeyPeak].store(limitMeterReading(kKeyPeak, fEngine.meters.key_peak));
    fParameterValues[kReduction].store(limitMeterReading(kReduction, fEngine.meters.reduction));
}

void TavelinPlugin::activate()
{
    refreshSettings();
    fEngine.reset(getSampleRate());
}

void TavelinPlugin::run(const float** inputs, float** outputs, uint32_t frames)
{
    refreshSettings();
    fEngine.process(inputs, outputs, frames);
    publishMeters();
}

void TavelinPlugin::sampleRateChanged(double newSampleRate)
{
    fEngine.reset(newSampleRate);
}

Plugin* createPlugin()
{
    return new TavelinPlugin();
}

END_NAMESPACE_DISTRHO
