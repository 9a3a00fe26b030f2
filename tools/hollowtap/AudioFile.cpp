#include "AudioFile.hpp"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "CliError.hpp"

namespace hollowtap {

namespace {

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::string lowerExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool formatIsValid(int format, int channels, int sampleRate)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    return sf_format_check(&info) != 0;
}

} // namespace

bool isIntegerSubtype(int format) noexcept
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
        return false;
    default:
        return true;
    }
}

AudioReader::AudioReader(const std::string& path, const std::string& role)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw CliError(role + " file " + quoted(path) + ": " + std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        throw CliError(role + " file " + quoted(path) + " is a folder");

    SF_INFO info{};
    fFile = sf_open(path.c_str(), SFM_READ, &info);
    if (fFile == nullptr)
        throw CliError("cannot read " + role + " file " + quoted(path) + ": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.channels > 2) {
        sf_close(fFile);
        fFile = nullptr;
        throw CliError(role + " file " + quoted(path) + " has " + std::to_string(info.channels) +
                       " channels; hollowtap takes mono or stereo files");
    }
    if (info.samplerate < 8000 || info.samplerate > 768000) {
        sf_close(fFile);
        fFile = nullptr;
        throw CliError(role + " file " + quoted(path) + " has a sample rate of " +
                       std::to_string(info.samplerate) + " Hz; hollowtap takes 8000 to 768000 Hz");
    }
    fFormat = {info.samplerate, info.channels, info.format};
    fFrames = info.frames;
}

AudioReader::~AudioReader()
{
    if (fFile != nullptr)
        sf_close(fFile);
}

size_t AudioReader::read(float* left, float* right, size_t frames)
{
    if (fFormat.channels == 1) {
        const sf_count_t got = sf_readf_float(fFile, left, static_cast<sf_count_t>(frames));
        const size_t count = got > 0 ? static_cast<size_t>(got) : 0;
        std::memcpy(right, left, count * sizeof(float));
        return count;
    }
    fInterleaved.resize(frames * 2);
    const sf_count_t got = sf_readf_float(fFile, fInterleaved.data(), static_cast<sf_count_t>(frames));
    const size_t count = got > 0 ? static_cast<size_t>(got) : 0;
    for (size_t i = 0; i < count; ++i) {
        left[i] = fInterleaved[2 * i];
        right[i] = fInterleaved[2 * i + 1];
    }
    return count;
}

AudioWriter::AudioWriter(const std::string& path, const AudioFormat& format, const std::string& shownPath)
    : fFormat(format), fShownPath(shownPath)
{
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = format.format;
    fFile = sf_open(path.c_str(), SFM_WRITE, &info);
    if (fFile == nullptr)
        throw CliError("cannot write " + quoted(shownPath) + ": " + sf_strerror(nullptr));
    if (isIntegerSubtype(format.format))
        sf_command(fFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioWriter::~AudioWriter()
{
    if (fFile != nullptr)
        sf_close(fFile);
}

void AudioWriter::write(const float* left, const float* right, size_t frames)
{
    const float* samples = left;
    if (fFormat.channels == 2) {
        fInterleaved.resize(frames * 2);
        for (size_t i = 0; i < frames; ++i) {
            fInterleaved[2 * i] = left[i];
            fInterleaved[2 * i + 1] = right[i];
        }
        samples = fInterleaved.data();
    }
    const sf_count_t wrote = sf_writef_float(fFile, samples, static_cast<sf_count_t>(frames));
    if (wrote != static_cast<sf_count_t>(frames))
        throw CliError("cannot write " + quoted(fShownPath) + ": " + sf_strerror(fFile));
}

void AudioWriter::close()
{
    SNDFILE* file = fFile;
    fFile = nullptr;
    if (sf_close(file) != 0)
        throw CliError("cannot complete " + quoted(fShownPath) + ": " + sf_strerror(nullptr));
}

AudioFormat outputFormatFor(const std::string& outputPath, AudioFormat trackFormat)
{
    struct Container {
        const char* extension;
        int major;
        int fallbackSubtype; // when the track's subtype does not fit this container
    };
    // clang-format off
    static constexpr Container kContainers[] = {
        {"wav", SF_FORMAT_WAV, SF_FORMAT_PCM_24},  {"aif", SF_FORMAT_AIFF, SF_FORMAT_PCM_24},
        {"aiff", SF_FORMAT_AIFF, SF_FORMAT_PCM_24}, {"flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_24},
        {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},  {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    };
    // clang-format on
    const std::string extension = lowerExtension(outputPath);
    AudioFormat result = trackFormat;
    for (const Container& container : kContainers) {
        if (extension != container.extension || (trackFormat.format & SF_FORMAT_TYPEMASK) == container.major)
            continue;
        const int keepSubtype = container.major | (trackFormat.format & SF_FORMAT_SUBMASK);
        result.format = formatIsValid(keepSubtype, trackFormat.channels, trackFormat.sampleRate)
                            ? keepSubtype
                            : container.major | container.fallbackSubtype;
    }
    if (!formatIsValid(result.format, result.channels, result.sampleRate))
        throw CliError("cannot write " + quoted(outputPath) + " at " + std::to_string(result.sampleRate) +
                       " Hz in the track's format; try a .wav output");
    return result;
}

} // namespace hollowtap
