// An output file through libsndfile, written from planar stereo (a mono file
// from the left channel) into a descriptor the caller owns. libsndfile sees
// the descriptor through its virtual I/O, so a failed write is reported with
// the system's own reason ("No space left on device"), whatever the codec.
#pragma once

#include <string>
#include <vector>

#include "AudioFormat.hpp"
#include "OutputFormat.hpp"

namespace hollowtap {

// What the container allows, beyond its format.
struct WriteRules {
    bool rf64MayEndAsWav = false;       // RF64 that becomes plain WAV if it stays below 4 GiB
    std::optional<SizeLimit> sizeLimit; // data bytes past which the write fails
};

class AudioWriter {
public:
    // shownPath: the name the user gave, for messages. Integer encodings clip
    // instead of wrapping. Throws CliError when libsndfile refuses the format.
    AudioWriter(int descriptor, const AudioFormat& format, const std::string& shownPath,
                const WriteRules& rules = {});
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    int channels() const noexcept { return fFormat.channels; }
    const AudioFormat& format() const noexcept { return fFormat; }

    // Throws CliError when the write fails or would pass the size limit.
    void write(const float* left, const float* right, size_t frames);
    // Completes the file (headers, codec flush); throws CliError if it cannot.
    void close();
    // After close: whether the file came out as RF64 rather than plain WAV.
    bool wroteRf64() const noexcept { return fWroteRf64; }

    // The descriptor's bytes as libsndfile's virtual I/O sees them.
    struct Sink {
        int descriptor;
        int error = 0; // errno of the first failed write
    };

private:
    [[noreturn]] void fail(const std::string& what) const;

    Sink fSink;
    SNDFILE* fFile = nullptr;
    AudioFormat fFormat;
    std::string fShownPath;
    WriteRules fRules;
    int64_t fDataBytes = 0;
    bool fWroteRf64 = false;
    std::vector<float> fInterleaved;
};

} // namespace hollowtap
