// Proves the error bounds of the engine's own per-frame conversions over every
// float the engine can feed them: the level's log10 for every float from the
// -90 dB floor up (about 1.2 billion values), the full-band gain for every
// reduction of 0 to 18 dB (about 1.1 billion). Exits 1 when an error exceeds
// its bound. Takes some seconds on four threads.
#include <cfloat>
#include <cmath>

#include "Decibels.hpp"
#include "ExhaustiveFloatCheck.hpp"

int main()
{
    using namespace tavelin;
    constexpr double kBoundUlps = 0.501; // half an ulp and a thousandth
    const int log10Status = check::measureEveryFloat(
        "log10", check::bitsOf(kLevelFloor), check::bitsOf(FLT_MAX), kBoundUlps,
        [](float x) { return log10Single(x); }, [](float x) { return std::log10(static_cast<double>(x)); });
    const int gainStatus = check::measureEveryFloat(
        "full-band gain", check::bitsOf(0.0f), check::bitsOf(18.0f), kBoundUlps,
        [](float r) { return fullBandGain(r); },
        [](float r) { return std::pow(10.0, -static_cast<double>(r) / 20.0); });
    return log10Status | gainStatus;
}
