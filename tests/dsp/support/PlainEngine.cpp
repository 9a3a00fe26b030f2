#include "PlainEngine.hpp"

#include <algorithm>
#include <cmath>

#include "Decibels.hpp"
#include "DenormalGuard.hpp"
#include "EngineMaths.hpp"

namespace tavelin::plain {

namespace {

// An absent array or buffer reads 0; NaN and infinities read 0; the rest is
// limited to +-64, then widened.
double readInput(const float* const* inputs, int channel, uint32_t frame)
{
    if (inputs == nullptr || inputs[channel] == nullptr)
        return 0.0;
    const float v = inputs[channel][frame];
    if (std::isnan(v) || std::isinf(v))
        return 0.0;
    return std::min(std::max(v, -64.0f), 64.0f);
}

double qualityFactor(double widthOctaves)
{
    const double p = maths::exp2(widthOctaves);
    const double q = std::min(std::sqrt(p) / (p - 1.0), 5.0);
    return std::max(q, 0.15);
}

// g for the centre limited to 15 Hz ... 0.42 fs.
double warpedGain(double centreHz, double fs)
{
    const double fc = std::max(std::min(centreHz, 0.42 * fs), 15.0);
    return maths::tanPi(fc / fs);
}

void setCoefficients(BandFilter& f, double g, double k)
{
    f.k = k;
    f.a1 = 1.0 / ((g + k) * g + 1.0);
    f.a2 = g * f.a1;
    f.a3 = g * f.a2;
}

void setBandPass(BandFilter& f, double centreHz, double widthOctaves, double fs)
{
    setCoefficients(f, warpedGain(centreHz, fs), 1.0 / qualityFactor(widthOctaves));
    f.m1 = 0.0;
    f.bandPass = true;
}

void setBell(BandFilter& f, double centreHz, double widthOctaves, double gainDb, double fs)
{
    const double a = maths::exp10(gainDb / 40.0);
    setCoefficients(f, warpedGain(centreHz, fs), 1.0 / (qualityFactor(widthOctaves) * a));
    f.m1 = (a * a - 1.0) * f.k;
    f.bandPass = false;
}

void giveCoefficients(const BandFilter& from, BandFilter& to)
{
    const double ic1 = to.ic1eq, ic2 = to.ic2eq;
    to = from;
    to.ic1eq = ic1;
    to.ic2eq = ic2;
}

double processSample(BandFilter& f, double x)
{
    const double d = x - f.ic2eq;
    const double band = f.a1 * f.ic1eq + f.a2 * d;
    const double low = f.ic2eq + f.a2 * f.ic1eq + f.a3 * d;
    f.ic1eq = 2.0 * band - f.ic1eq;
    f.ic2eq = 2.0 * low - f.ic2eq;
    if (std::fabs(f.ic1eq) < 1e-25)
        f.ic1eq = 0.0;
    if (std::fabs(f.ic2eq) < 1e-25)
        f.ic2eq = 0.0;
    return f.bandPass ? f.k * band : x + f.m1 * band;
}

float levelDb(double amplitude)
{
    return 20.0f * log10Single(std::max(static_cast<float>(amplitude), kLevelFloor));
}

} // namespace

void process(DuckingEngine& e, const float* const* inputs, float* const* outputs, uint32_t frames)
{
    const ScopedDenormalFlush sameModeAsTheEngine;
    const EngineSettings& s = e.settings;
    const double fs = e.sampleRate;

    // Constants of the block.
    const double b = maths::exp(-1.0 / (0.01 * fs));
    const double r = maths::exp(-1.0 / (0.015 * fs));
    const bool active = s[kBypass] < 0.5f;
    const long listening = active ? std::lround(s[kMonitor]) : 0;
    const double mixTarget = active ? s[kMix] / 100.0 : 0.0;
    const double outputGainTarget = active ? static_cast<float>(maths::exp10(s[kOutput] / 20.0)) : 1.0;
    const bool linked = s[kLink] > 0.5f;
    const double keyFrequencyTarget = linked ? s[kFrequency] : s[kKeyFrequency];
    const double keyWidthTarget = linked ? s[kWidth] : s[kKeyWidth];
    const double keyGain = static_cast<float>(maths::exp10(s[kKeyGain] / 20.0));
    const double slope = 1.0 - 1.0 / s[kRatio];
    const double attack = maths::exp(-1.0 / (s[kAttack] * 0.001 * fs));
    const double release = maths::exp(-1.0 / (s[kRelease] * 0.001 * fs));
    const double holdLength = s[kHold] * 0.001 * fs;
    const auto glide = [b](double& value, double target) { value = value * b + target * (1.0 - b); };

    double inMax = 0.0, outMax = 0.0, keyMax = 0.0, reductionMax = 0.0;
    for (uint32_t i = 0; i < frames; ++i) {
        const bool onGrid = (e.sampleCounter + i) % 16 == 0; // the count wraps at 2^32

        // Inputs: all four read before either output of the frame is written.
        const double xL = readInput(inputs, 0, i), xR = readInput(inputs, 1, i);
        const bool fromTrack = s[kSource] > 0.5f;
        const double kL = (fromTrack ? xL : readInput(inputs, 2, i)) * keyGain;
        const double kR = (fromTrack ? xR : readInput(inputs, 3, i)) * keyGain;

        // Detector: band glide, band-pass, stereo link, envelope, level in dB.
        glide(e.keyFrequencySmooth, keyFrequencyTarget);
        glide(e.keyWidthSmooth, keyWidthTarget);
        if (onGrid) {
            setBandPass(e.keyLeft, e.keyFrequencySmooth, e.keyWidthSmooth, fs);
            giveCoefficients(e.keyLeft, e.keyRight);
        }
        const double bandL = processSample(e.keyLeft, kL), bandR = processSample(e.keyRight, kR);
        const bool filtered = s[kKeyFilter] > 0.5f;
        const double dL = filtered ? bandL : kL, dR = filtered ? bandR : kR;
        const double level = std::max(std::fabs(dL), std::fabs(dR));
        e.envelope = e.envelope < level ? level : (1.0 - r) * level + r * e.envelope;
        const float over = levelDb(e.envelope) - s[kThreshold];

        // Gain computer: knee, depth, hold, attack or release.
        double target = 0.0;
        if (over >= 3.0f)
            target = slope * over;
        else if (over > -3.0f)
            target = slope * ((over + 3.0) * (over + 3.0)) / 12.0;
        target = std::min(std::max(target, 0.0), static_cast<double>(s[kDepth]));
        if (target >= e.heldDb) {
            e.heldDb = target;
            e.holdSamples = holdLength;
        } else if (e.holdSamples > 0.0) {
            e.holdSamples -= 1.0;
        } else {
            e.heldDb = target;
        }
        const double c = e.heldDb > e.reductionDb ? attack : release;
        e.reductionDb = e.reductionDb * c + (1.0 - c) * e.heldDb;
        if (e.reductionDb < 1e-8)
            e.reductionDb = 0.0;

        // Cut: zone glide, bell on the grid, full-band gain.
        glide(e.zoneFrequencySmooth, s[kFrequency]);
        glide(e.zoneWidthSmooth, s[kWidth]);
        if (onGrid) {
            setBell(e.cutLeft, e.zoneFrequencySmooth, e.zoneWidthSmooth, -e.reductionDb, fs);
            giveCoefficients(e.cutLeft, e.cutRight);
        }
        const double fullBand = fullBandGain(static_cast<float>(e.reductionDb));

        // Output: left, then right with the same glided values.
        const auto output = [&](double x, double y, double d, BandFilter& cut) {
            const double p = y + e.fullBandWeight * (x * fullBand - y);
            double out = e.outputGainSmooth * (e.normalWeight * (x + e.mixSmooth * (p - x)) +
                                               e.keyListenWeight * d + e.differenceWeight * (x - p));
            if (!std::isfinite(out)) {
                cut.clearState();
                out = x;
            }
            outMax = std::max(outMax, std::fabs(out));
            return static_cast<float>(out);
        };
        const double yL = processSample(e.cutLeft, xL);
        glide(e.mixSmooth, mixTarget);
        glide(e.outputGainSmooth, outputGainTarget);
        glide(e.normalWeight, listening == 0 ? 1.0 : 0.0);
        glide(e.keyListenWeight, listening == 1 ? 1.0 : 0.0);
        glide(e.differenceWeight, listening == 2 ? 1.0 : 0.0);
        glide(e.fullBandWeight, s[kMode]);
        outputs[0][i] = output(xL, yL, dL, e.cutLeft);
        const double yR = processSample(e.cutRight, xR);
        outputs[1][i] = output(xR, yR, dR, e.cutRight);

        // Meter maxima.
        inMax = std::max({inMax, std::fabs(xL), std::fabs(xR)});
        keyMax = std::max({keyMax, std::fabs(kL), std::fabs(kR)});
        reductionMax = std::max(reductionMax, e.reductionDb);
    }

    e.sampleCounter += frames;
    e.meters.in_peak = levelDb(inMax);
    e.meters.out_peak = levelDb(outMax);
    e.meters.key_peak = levelDb(keyMax);
    e.meters.reduction = active ? static_cast<float>(reductionMax) : 0.0f;
}

} // namespace tavelin::plain
