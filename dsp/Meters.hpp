// The block's running maxima, turned into the four readings at its end.
#pragma once

#include <algorithm>
#include <cstdint>

#include "BlockConstants.hpp"
#include "Decibels.hpp"
#include "EngineTypes.hpp"
#include "StereoSample.hpp"

namespace tavelin {

// Largest values of the block so far.
struct BlockMeters {
    // Magnitudes of the sanitised input samples.
    float mainPeak = 0.0f;
    float keyInputPeak = 0.0f;  // detector pair, before the detector gain
    StereoSample outPeak{};     // output magnitudes before rounding, left and right
    double reductionPeak = 0.0; // largest reductionDb, dB of cut

    // The detector gain scales every detector sample alike and rounding keeps
    // the order of magnitudes, so the largest scaled sample is the largest
    // sample scaled.
    MeterReadings readings(const BlockConstants& c) const noexcept
    {
        MeterReadings r;
        r.in_peak = amplitudeToDb(mainPeak);
        r.out_peak = amplitudeToDb(std::max(outPeak[0], outPeak[1]));
        r.key_peak = amplitudeToDb(static_cast<double>(keyInputPeak) * c.keyGain);
        r.reduction = c.active ? static_cast<float>(reductionPeak) : 0.0f;
        return r;
    }
};

} // namespace tavelin
