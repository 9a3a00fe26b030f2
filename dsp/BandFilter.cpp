#include "BandFilter.hpp"

#include <algorithm>
#include <cmath>

#include "BellAmplitude.hpp"

namespace tavelin {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLowestCentreHz = 15.0;
constexpr double kHighestCentreFraction = 0.42; // of the sample rate: keeps tan() finite

// Pre-warped integrator gain for the limited centre.
double warpedGain(double centreHz, double sampleRate) noexcept
{
    double fc = std::min(centreHz, kHighestCentreFraction * sampleRate);
    fc = std::max(fc, kLowestCentreHz);
    return std::tan(kPi * fc / sampleRate);
}

} // namespace

double octavesToQ(double widthOctaves) noexcept
{
    const double p = std::pow(2.0, widthOctaves);
    double q = std::sqrt(p) / (p - 1.0);
    q = std::min(q, 5.0);
    return std::max(q, 0.15);
}

BandShape bandShape(double centreHz, double widthOctaves, double sampleRate) noexcept
{
    return {warpedGain(centreHz, sampleRate), octavesToQ(widthOctaves)};
}

void BandFilter::setBandPass(double centreHz, double widthOctaves, double sampleRate) noexcept
{
    setBandPass(bandShape(centreHz, widthOctaves, sampleRate));
}

void BandFilter::setBell(double centreHz, double widthOctaves, double gainDb, double sampleRate) noexcept
{
    setBell(bandShape(centreHz, widthOctaves, sampleRate), gainDb);
}

void BandFilter::setBandPass(const BandShape& shape) noexcept
{
    const double g = shape.g;
    k = 1.0 / shape.q;
    a1 = 1.0 / ((g + k) * g + 1.0);
    a2 = g * a1;
    a3 = g * a2;
    m1 = 0.0;
    bandPass = true;
}

void BandFilter::setBell(const BandShape& shape, double gainDb) noexcept
{
    setBellAmplitude(shape, bellAmplitude(gainDb));
}

} // namespace tavelin
