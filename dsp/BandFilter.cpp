#include "BandFilter.hpp"

#include <algorithm>
#include <cmath>

#include "EngineMaths.hpp"

namespace tavelin {

double octavesToQ(double widthOctaves) noexcept
{
    const double p = maths::exp2(widthOctaves);
    return std::max(std::min(std::sqrt(p) / (p - 1.0), 5.0), 0.15);
}

BandShape bandShape(double centreHz, double widthOctaves, double sampleRate) noexcept
{
    // The top limit keeps the tangent finite at every rate.
    const double fc = std::max(std::min(centreHz, 0.42 * sampleRate), 15.0);
    return {maths::tanPi(fc / sampleRate), octavesToQ(widthOctaves)};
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
    setDamping(shape.g, 1.0 / shape.q);
    m1 = 0.0;
    bandPass = true;
}

void BandFilter::setBell(const BandShape& shape, double gainDb) noexcept
{
    const double amplitude = maths::exp10(gainDb / 40.0);
    setDamping(shape.g, 1.0 / (shape.q * amplitude));
    m1 = (amplitude * amplitude - 1.0) * k;
    bandPass = false;
}

void BandFilter::setDamping(double g, double damping) noexcept
{
    k = damping;
    a1 = 1.0 / ((g + k) * g + 1.0);
    a2 = g * a1;
    a3 = g * a2;
}

void BandFilter::copyCoefficientsFrom(const BandFilter& other) noexcept
{
    const double ic1 = ic1eq, ic2 = ic2eq;
    *this = other;
    ic1eq = ic1;
    ic2eq = ic2;
}

} // namespace tavelin
