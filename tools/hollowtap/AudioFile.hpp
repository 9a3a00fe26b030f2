// Audio files through libsndfile, seen as planar stereo: mono files are read
// onto both channels, and a mono file is written from the left channel.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hollowtap {

struct AudioFormat {
    int sampleRate = 48000;                       // Hz
    int channels = 2;                             // 1 or 2
    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT; // libsndfile major format | subtype
};

// Samples above full scale that an integer subtype cannot hold.
bool isIntegerSubtype(int format) noexcept;

class AudioReader {
public:
    // role names the file in messages ("track", "sidechain"). Throws CliError
    // when the file is missing, unreadable or has more than two channels.
    AudioReader(const std::string& path, const std::string& role);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const AudioFormat& format() const noexcept { return fFormat; }
    int64_t frames() const noexcept { return fFrames; }

    // Reads up to `frames` frames; returns how many, 0 at the end.
    size_t read(float* left, float* right, size_t frames);

private:
    SNDFILE* fFile = nullptr;
    AudioFormat fFormat;
    int64_t fFrames = 0;
    std::vector<float> fInterleaved;
};

class AudioWriter {
public:
    // Opens `path` (normally a temporary file) for writing. Integer subtypes
    // clip instead of wrapping. Throws CliError when libsndfile refuses.
    AudioWriter(const std::string& path, const AudioFormat& format, const std::string& shownPath);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    int channels() const noexcept { return fFormat.channels; }
    const AudioFormat& format() const noexcept { return fFormat; }

    void write(const float* left, const float* right, size_t frames);
    // Flushes and closes; throws CliError if the file could not be completed.
    void close();

private:
    SNDFILE* fFile = nullptr;
    AudioFormat fFormat;
    std::string fShownPath;
    std::vector<float> fInterleaved;
};

// The format to write OUT in: the track's, with the container that OUT's
// extension names (.wav, .aif/.aiff, .flac, .ogg) when that differs.
AudioFormat outputFormatFor(const std::string& outputPath, AudioFormat trackFormat);

} // namespace hollowtap
