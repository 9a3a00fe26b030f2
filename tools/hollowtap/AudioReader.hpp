// An input file through libsndfile, read as planar stereo: a mono file is
// read onto both channels. Tells a damaged file from a short one: a decode
// error fails the read, a file that ends before its header said is noted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioFormat.hpp"
#include "RewindableFifo.hpp"

namespace hollowtap {

class AudioReader {
public:
    // role names the file in messages ("track", "sidechain"). With
    // acceptDamaged a decode error ends the file instead of failing the read.
    // Throws CliError when the file is missing or unreadable, or when its
    // header gives a channel count or sample rate hollowtap does not take.
    AudioReader(const std::string& path, const std::string& role, bool acceptDamaged);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const AudioFormat& format() const noexcept { return fFormat; }
    const std::string& path() const noexcept { return fPath; }
    const std::string& role() const noexcept { return fRole; }

    // Frames the file says it holds, where that can be believed
    // (StatedLength.hpp); none when it does not say, as through a FIFO.
    const std::optional<int64_t>& promisedFrames() const noexcept { return fPromisedFrames; }
    // Frames reading will give at most, where known: a cut file's promise is
    // more than it holds, a regular file's count from libsndfile is not.
    const std::optional<int64_t>& expectedFrames() const noexcept { return fExpectedFrames; }
    int64_t framesRead() const noexcept { return fFramesRead; }
    // Whether reading came to the end of what the file holds, or to where decoding stopped.
    bool reachedEnd() const noexcept { return fEnded; }
    // NaN or infinite samples among those read, in the file's own channels.
    int64_t nonFiniteSamples() const noexcept { return fNonFinite; }
    // Why decoding stopped early when acceptDamaged allowed it; empty otherwise.
    const std::string& damage() const noexcept { return fDamage; }

    // Reads up to `frames` frames; returns how many, fewer only at the end.
    // Throws CliError on a decode error unless acceptDamaged.
    size_t read(float* left, float* right, size_t frames);

private:
    size_t readInterleaved(float* left, float* right, size_t frames);

    std::string fPath, fRole;
    bool fAcceptDamaged;
    int fFifo = -1; // a FIFO's descriptor, which this reader opened
    std::unique_ptr<RewindableFifo> fRewindableFifo;
    SNDFILE* fFile = nullptr;
    AudioFormat fFormat;
    std::optional<int64_t> fPromisedFrames, fExpectedFrames;
    int64_t fFramesRead = 0;
    int64_t fNonFinite = 0;
    bool fEnded = false;
    std::string fDamage;
    std::vector<float> fInterleaved;
};

} // namespace hollowtap
