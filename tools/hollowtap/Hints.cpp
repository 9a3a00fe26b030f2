#include "Hints.hpp"

#include <cstdio>

#include "ParameterTable.hpp"

namespace hollowtap {

using namespace tavelin;

namespace {

std::string decibels(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f dB", value);
    return text;
}

// How to bring a detector that stayed `missingDb` below the threshold up to
// it, after the hint's "its peak was N dB": the threshold goes down only to its
// minimum, the detector gain up only to its maximum.
std::string reachThresholdAdvice(const ControlValues& controls, float missingDb)
{
    const ParameterInfo& threshold = kParameterTable[kThreshold];
    const ParameterInfo& keyGain = kParameterTable[kKeyGain];
    const float thresholdRoom = controls[kThreshold] - threshold.min;
    const float gainRoom = keyGain.max - controls[kKeyGain];
    if (missingDb <= thresholdRoom)
        return ": lower --set threshold";
    const std::string lowest = "; the threshold goes no lower than " + decibels(threshold.min);
    const std::string raiseGain = "raise --set key_gain (up to " + decibels(keyGain.max) + ")";
    if (missingDb > thresholdRoom + gainRoom)
        return lowest + " and key_gain no higher than " + decibels(keyGain.max) +
               ", so even both would not reach it";
    if (thresholdRoom <= 0.0f)
        return lowest + ": " + raiseGain;
    return lowest + ": lower --set threshold and " + raiseGain;
}

std::string nothingDuckedHint(const RenderReport& report)
{
    const ControlValues& controls = report.controls;
    const bool hearsTrack = detectorHearsTrack(report);
    const std::string heard = hearsTrack ? "the track" : "the lead";
    const float threshold = controls[kThreshold];
    const float peak = report.stats.detectorPeakDb;
    const std::string afterGain = controls[kKeyGain] != 0.0f ? " after key_gain" : "";

    if (controls[kBypass] >= 0.5f)
        return "bypass=1: the plug-in passed the track through; drop --set bypass=1 to duck";
    if (controls[kDepth] <= 0.0f)
        return "depth=0: the plug-in may not cut at all; raise --set depth";
    if (!hearsTrack && !report.sidechainPath)
        return "the detector heard silence: give the lead with --sidechain LEAD, or let the track duck "
               "itself with --source track";
    if (!hearsTrack && report.stats.leadPeak <= 0.0f)
        return "the sidechain \"" + *report.sidechainPath + "\" is silent, so the detector heard nothing";
    if (hearsTrack && report.stats.trackPeak <= 0.0f)
        return "the track is silent, so the detector heard nothing and there was nothing to duck";
    // The meter reads no lower than its floor: a peak there was that or lower.
    const bool belowFloor = peak <= kParameterTable[kKeyPeak].min + 0.01f;
    if (peak < threshold)
        return heard + " never reached the threshold (" + decibels(threshold) + "); its peak was " +
               (belowFloor ? "below " : "") + decibels(peak) + afterGain +
               reachThresholdAdvice(controls, threshold - peak);
    if (controls[kKeyFilter] >= 0.5f)
        return heard + " peaked at " + decibels(peak) + afterGain + ", above the threshold (" +
               decibels(threshold) +
               "), but too little of it lies in the detector's band: move --set frequency to where it "
               "plays, or let the detector hear every frequency with --set key_filter=0";
    return heard + " rose above the threshold (" + decibels(threshold) +
           ") too little to cut 1 dB: lower --set threshold or raise --set ratio";
}

} // namespace

std::vector<std::string> duckingHints(const RenderReport& report)
{
    const RenderStats& stats = report.stats;
    if (stats.frames == 0)
        return {};
    if (stats.duckedFrames == 0)
        return {nothingDuckedHint(report)};
    const double percent = duckedPercent(stats);
    if (percent < kStaticCutPercent)
        return {};
    char share[16];
    std::snprintf(share, sizeof share, "%.0f %%", percent);
    const std::string listener = detectorHearsTrack(report) ? "the detector listens to the track itself and"
                                                            : "the detector listens to the lead, which";
    return {listener + " stayed above the threshold " + share +
            " of the time: this is a static cut; raise --set threshold from " +
            decibels(report.controls[kThreshold]) + " towards the detector's peak of " +
            decibels(stats.detectorPeakDb)};
}

std::vector<std::string> listeningNotes(const ControlValues& controls)
{
    if (controls[kMonitor] >= 1.5f)
        return {"monitor=2: the output is what the cut removes, not the ducked track"};
    if (controls[kMonitor] >= 0.5f)
        return {"monitor=1: the output is the detector's signal, not the ducked track"};
    return {};
}

} // namespace hollowtap
