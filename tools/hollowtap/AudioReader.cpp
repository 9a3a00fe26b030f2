#include "AudioReader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CliError.hpp"

namespace hollowtap {

namespace {

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// Where the samples of an uncompressed file are and what comes before them in that chunk.
struct DataChunk {
    int major;
    const char* id;
    int64_t leadingBytes;
};
constexpr DataChunk kDataChunks[] = {
    {SF_FORMAT_WAV, "data", 0},
    {SF_FORMAT_WAVEX, "data", 0},
    {SF_FORMAT_AIFF, "SSND", 8},
};

int bytesPerSample(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// The frames an uncompressed file's data chunk announces; `frames` for other files.
int64_t announcedFrames(SNDFILE* file, const SF_INFO& info)
{
    const int sampleBytes = bytesPerSample(info.format);
    for (const DataChunk& chunk : kDataChunks) {
        if ((info.format & SF_FORMAT_TYPEMASK) != chunk.major || sampleBytes == 0)
            continue;
        SF_CHUNK_INFO wanted{};
        std::snprintf(wanted.id, sizeof wanted.id, "%s", chunk.id);
        wanted.id_size = static_cast<unsigned>(std::strlen(chunk.id));
        SF_CHUNK_ITERATOR* found = sf_get_chunk_iterator(file, &wanted);
        SF_CHUNK_INFO size{};
        if (found == nullptr || sf_get_chunk_size(found, &size) != SF_ERR_NO_ERROR)
            break;
        // Streaming writers leave the size unknown: 0 or all ones.
        if (size.datalen == 0 || size.datalen == 0xFFFFFFFFu)
            break;
        const int64_t bytes = static_cast<int64_t>(size.datalen) - chunk.leadingBytes;
        return std::max<int64_t>(info.frames, bytes / (sampleBytes * info.channels));
    }
    return info.frames;
}

std::string secondsText(int64_t frames, int sampleRate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / sampleRate);
    return text;
}

} // namespace

AudioReader::AudioReader(const std::string& path, const std::string& role, bool acceptDamaged)
    : fPath(path), fRole(role), fAcceptDamaged(acceptDamaged)
{
    const std::string shown = role + " file " + quoted(path);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw CliError(shown + ": " + std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        throw CliError(shown + " is a folder");

    SF_INFO info{};
    fFile = sf_open(path.c_str(), SFM_READ, &info);
    if (fFile == nullptr)
        throw CliError("cannot read " + shown + ": " + sf_strerror(nullptr));
    const auto refuse = [&](const std::string& message) {
        sf_close(fFile);
        fFile = nullptr;
        throw CliError(message);
    };
    if (info.channels < 1 || info.channels > 2)
        refuse(shown + " has " + std::to_string(info.channels) +
               " channels; hollowtap takes mono or stereo files");
    if (info.samplerate < 8000 || info.samplerate > 768000)
        refuse(shown + " has a sample rate of " + std::to_string(info.samplerate) +
               " Hz; hollowtap takes 8000 to 768000 Hz");
    fFormat = {info.samplerate, info.channels, info.format};
    fPromisedFrames = announcedFrames(fFile, info);
}

AudioReader::~AudioReader()
{
    if (fFile != nullptr)
        sf_close(fFile);
}

size_t AudioReader::read(float* left, float* right, size_t frames)
{
    if (fEnded)
        return 0;
    const size_t count = readInterleaved(left, right, frames);
    fFramesRead += static_cast<int64_t>(count);
    if (count == 0)
        fEnded = true;
    if (sf_error(fFile) == SF_ERR_NO_ERROR)
        return count;

    fEnded = true;
    const std::string where = "after " + secondsText(fFramesRead, fFormat.sampleRate);
    if (!fAcceptDamaged)
        throw CliError("cannot decode the " + fRole + " file " + quoted(fPath) + " " + where + ": " +
                       sf_strerror(fFile) + "; pass --accept-damaged to render what decodes");
    fDamage = "decoding stopped " + where + ": " + sf_strerror(fFile);
    return count;
}

size_t AudioReader::readInterleaved(float* left, float* right, size_t frames)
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

} // namespace hollowtap
