// An input file through libsndfile, read as planar stereo: a mono file is
// read onto both channels. Tells a damaged file from a short one: a decode
// error fails the read, a file that ends before its header said is noted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AudioFormat.hpp"

namespace hollowtap {

class AudioReader {
public:
    // role names the file in messages ("track", "sidechain"). With
    // acceptDamaged a decode error ends the file instead of failing the read.
    // Throws CliError when the file is missing, unreadable, or has more than two channels.
    AudioReader(const std::string& path, const std::string& role, bool acceptDamaged);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const AudioFormat& format() const noexcept { return fFormat; }
    const std::string& path() const noexcept { return fPath; }
    const std::string& role() const noexcept { return fRole; }

    // Frames the header promises; for WAV and AIFF the data chunk's own size,
    // which libsndfile quietly shortens to what a cut file still holds.
    int64_t promisedFrames() const noexcept { return fPromisedFrames; }
    int64_t framesRead() const noexcept { return fFramesRead; }
    // Why decoding stopped early when acceptDamaged allowed it; empty otherwise.
    const std::string& damage() const noexcept { return fDamage; }

    // Reads up to `frames` frames; returns how many, 0 at the end. Throws
    // CliError on a decode error unless acceptDamaged.
    size_t read(float* left, float* right, size_t frames);

private:
    size_t readInterleaved(float* left, float* right, size_t frames);

    std::string fPath, fRole;
    bool fAcceptDamaged;
    SNDFILE* fFile = nullptr;
    AudioFormat fFormat;
    int64_t fPromisedFrames = 0;
    int64_t fFramesRead = 0;
    bool fEnded = false;
    std::string fDamage;
    std::vector<float> fInterleaved;
};

} // namespace hollowtap
