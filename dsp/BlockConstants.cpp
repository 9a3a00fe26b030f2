#include "BlockConstants.hpp"

#include <algorithm>
#include <cmath>

#include "Decibels.hpp"

namespace tavelin {

namespace {

constexpr double kSmoothingSeconds = 0.01;
constexpr double kEnvelopeReleaseSeconds = 0.015;

bool isOn(float switchValue) noexcept
{
    return switchValue > 0.5f;
}

ListeningMode listeningMode(float monitor) noexcept
{
    if (monitor >= 1.5f)
        return kListenDifference;
    return monitor >= 0.5f ? kListenDetector : kListenNormal;
}

// Coefficient of a one-pole whose time constant is `ms`; one exp per block
// gives the same value as one per sample.
double timeConstantCoefficient(float ms, double sampleRate) noexcept
{
    return std::exp(-1.0 / (static_cast<double>(ms) * 0.001 * sampleRate));
}

constexpr double kCurveMarginDb = 0.01;

double dbToAmplitude(double db) noexcept
{
    return std::pow(10.0, db / 20.0);
}

void setCurveBounds(BlockConstants& c) noexcept
{
    if (c.slope <= 0.0 || c.depthDb <= 0.0) { // no reduction at any level
        c.kneeStart = INFINITY;
        c.fullDepth = INFINITY;
        return;
    }
    // Below the -90 dB floor the reading is the floor itself, so a bound under
    // the floor would not hold: then the level is always computed.
    const float kneeStart = static_cast<float>(dbToAmplitude(c.thresholdDb - 3.0 - kCurveMarginDb));
    c.kneeStart = kneeStart > kLevelFloor ? kneeStart : -1.0f;
    const double overForDepth = std::max(3.0, c.depthDb / c.slope);
    c.fullDepth = static_cast<float>(dbToAmplitude(c.thresholdDb + overForDepth + kCurveMarginDb));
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
    c.smoothKeep = std::exp(-1.0 / (kSmoothingSeconds * sampleRate));
    c.smoothTake = 1.0 - c.smoothKeep;
    c.envelopeRelease = std::exp(-1.0 / (kEnvelopeReleaseSeconds * sampleRate));

    c.active = settings[kBypass] < 0.5f;
    c.listening = c.active ? listeningMode(settings[kMonitor]) : kListenNormal;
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
    c.attackCoefficient = timeConstantCoefficient(settings[kAttack], sampleRate);
    setCurveBounds(c);
    c.releaseCoefficient = timeConstantCoefficient(settings[kRelease], sampleRate);

    c.mixTarget = c.active ? static_cast<double>(settings[kMix]) / 100.0 : 0.0;
    c.outputGainTarget = c.active ? dbToGain(settings[kOutput]) : 1.0;
    c.normalTarget = c.listening == kListenNormal ? 1.0 : 0.0;
    c.keyListenTarget = c.listening == kListenDetector ? 1.0 : 0.0;
    c.differenceTarget = c.listening == kListenDifference ? 1.0 : 0.0;
    c.fullBandTarget = settings[kMode];
    return c;
}

} // namespace tavelin
