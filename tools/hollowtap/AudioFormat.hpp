// An audio file's shape as libsndfile describes it, and libsndfile's own
// names for its encodings.
#pragma once

#include <sndfile.h>

#include <string>

namespace hollowtap {

struct AudioFormat {
    int sampleRate = 48000;                       // Hz
    int channels = 2;                             // 1 or 2
    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT; // libsndfile major format | subtype
};

// Whether samples beyond full scale are clipped when stored: every encoding
// but floating point and the float-based lossy codecs.
bool clipsBeyondFullScale(int format) noexcept;

// libsndfile's name for the encoding, e.g. "Signed 24 bit PCM", "MPEG Layer III".
std::string encodingName(int format);

} // namespace hollowtap
