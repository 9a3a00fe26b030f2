// Checks log10Single against the library-based log10SingleLibrary for every
// positive normal float (about 2.1 billion values; the others take the library
// path by construction). Exits 1 when one differs. Takes some seconds on four
// threads.
#include "ExhaustiveFloatCheck.hpp"
#include "Log10Single.hpp"

int main()
{
    using namespace tavelin;
    constexpr uint32_t kSmallestNormal = 0x00800000, kLargestNormal = 0x7f7fffff;
    return check::compareEveryFloat(
        "log10", kSmallestNormal, kLargestNormal, [](float v) { return log10Single(v); },
        [](float v) { return log10SingleLibrary(v); });
}
