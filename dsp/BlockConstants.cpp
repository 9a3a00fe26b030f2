#include "BlockConstants.hpp"

#include <algorithm>
#include <cmath>

#include "Decibels.hpp"
#include "EngineMaths.hpp"

namespace tavelin {

namespace {

bool isOn(float switchValue) noexcept
{
    return switchValue > 0.5f;
}

// Share kept per sample by a one-pole whose time constant is `seconds`.
double keptPerSample(double seconds, double sampleRate) noexcept
{
    return maths::exp(-1.0 / (seconds * sampleRate));
}

float levelOfDb(double db) noexcept
{
    return static_cast<float>(maths::exp10(db / 20.0));
}

} // namespace

double keyFrequencyTarget(const EngineSettings& settings) noexcept
{
    return isOn(settings[kLink]) ? settings[kFrequency] : settings[kKeyFrequency];
}

double keyWidthTarget(const EngineSettings& settings) noexcept
{
    return isOn(settings[kLink]) ? settings[kWidth] : settings[kKeyWidth];
}

BlockConstants makeBlockConstants(const EngineSettings& settings, double sampleRate) noexcept
{
    BlockConstants c{};
    c.glideKeep = keptPerSample(0.01, sampleRate);
    c.glideTake = 1.0 - c.glideKeep;
    c.envelopeRelease = keptPerSample(0.015, sampleRate);

    c.active = settings[kBypass] < 0.5f;
    c.keyFromTrack = isOn(settings[kSource]);
    c.keyFiltered = isOn(settings[kKeyFilter]);
    c.keyGain = dbToGain(settings[kKeyGain]);
    c.keyFrequencyTarget = keyFrequencyTarget(settings);
    c.keyWidthTarget = keyWidthTarget(settings);
    c.zoneFrequencyTarget = settings[kFrequency];
    c.zoneWidthTarget = settings[kWidth];

    c.thresholdDb = settings[kThreshold];
    c.slope = 1.0 - 1.0 / static_cast<double>(settings[kRatio]);
    c.depthDb = settings[kDepth];
    c.holdLength = static_cast<double>(settings[kHold]) * 0.001 * sampleRate;
    c.attackCoefficient = keptPerSample(static_cast<double>(settings[kAttack]) * 0.001, sampleRate);
    c.releaseCoefficient = keptPerSample(static_cast<double>(settings[kRelease]) * 0.001, sampleRate);
    c.attackTake = 1.0 - c.attackCoefficient;
    c.releaseTake = 1.0 - c.releaseCoefficient;
    constexpr double kCurveMarginDb = 0.01;
    const bool reduces = c.slope > 0.0 && c.depthDb > 0.0;
    c.kneeStartLevel = reduces ? levelOfDb(c.thresholdDb - 3.0 - kCurveMarginDb) : INFINITY;
    c.fullDepthLevel =
        reduces ? levelOfDb(c.thresholdDb + std::max(3.0, c.depthDb / c.slope) + kCurveMarginDb) : INFINITY;

    // Bypass fades to the dry signal: no mix, unity gain, the normal path.
    const float monitor = c.active ? settings[kMonitor] : 0.0f;
    c.mixTarget = c.active ? static_cast<double>(settings[kMix]) / 100.0 : 0.0;
    c.outputGainTarget = c.active ? dbToGain(settings[kOutput]) : 1.0;
    c.normalTarget = monitor < 0.5f ? 1.0 : 0.0;
    c.keyListenTarget = monitor >= 0.5f && monitor < 1.5f ? 1.0 : 0.0;
    c.differenceTarget = monitor >= 1.5f ? 1.0 : 0.0;
    c.fullBandTarget = settings[kMode];
    return c;
}

} // namespace tavelin
