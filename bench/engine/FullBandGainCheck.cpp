// Checks fullBandGain against the library's dbToGain for every single-precision
// reduction from 0 to 18 dB (about 1.1 billion values). Exits 1 when one
// differs. Takes some seconds on four threads.
#include "ExhaustiveFloatCheck.hpp"
#include "FullBandGain.hpp"

int main()
{
    using namespace tavelin;
    return check::compareEveryFloat(
        "full-band gain", 0, check::bitsOf(18.0f), [](float r) { return fullBandGain(r); },
        [](float r) { return dbToGain(-r); });
}
