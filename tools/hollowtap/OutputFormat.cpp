#include "OutputFormat.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "CliError.hpp"

namespace hollowtap {

namespace {

struct Container {
    const char* extension;
    int major;
    int lossyEncoding; // 0 for lossless containers
    const char* label;
};

// clang-format off
constexpr Container kContainers[] = {
    {"wav",  SF_FORMAT_WAV,  0,                         "WAV"},
    {"aif",  SF_FORMAT_AIFF, 0,                         "AIFF"},
    {"aiff", SF_FORMAT_AIFF, 0,                         "AIFF"},
    {"flac", SF_FORMAT_FLAC, 0,                         "FLAC"},
    {"w64",  SF_FORMAT_W64,  0,                         "Wave64"},
    {"rf64", SF_FORMAT_RF64, 0,                         "RF64"},
    {"ogg",  SF_FORMAT_OGG,  SF_FORMAT_VORBIS,          "Ogg Vorbis"},
    {"oga",  SF_FORMAT_OGG,  SF_FORMAT_VORBIS,          "Ogg Vorbis"},
    {"opus", SF_FORMAT_OGG,  SF_FORMAT_OPUS,            "Opus"},
    {"mp3",  SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III,  "MP3"},
};
// clang-format on

// Encodings a lossless container may carry over from the track unchanged.
constexpr int kPlainEncodings[] = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_S8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                                   SF_FORMAT_PCM_32, SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE};
constexpr int kFallbackEncoding = SF_FORMAT_PCM_24;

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

const Container* containerFor(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    for (const Container& container : kContainers)
        if (extension == container.extension)
            return &container;
    return nullptr;
}

bool isPlain(int encoding)
{
    return std::find(std::begin(kPlainEncodings), std::end(kPlainEncodings), encoding) !=
           std::end(kPlainEncodings);
}

// A file that keeps only its length, for trying an encoder without writing anywhere.
struct NullFile {
    sf_count_t position = 0, length = 0;
};

NullFile& nullFileOf(void* user)
{
    return *static_cast<NullFile*>(user);
}

sf_count_t nullLength(void* user)
{
    return nullFileOf(user).length;
}

sf_count_t nullSeek(sf_count_t offset, int whence, void* user)
{
    NullFile& file = nullFileOf(user);
    file.position = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position : file.length) + offset;
    file.length = std::max(file.length, file.position);
    return file.position;
}

sf_count_t nullRead(void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t nullWrite(const void*, sf_count_t count, void* user)
{
    NullFile& file = nullFileOf(user);
    file.position += count;
    file.length = std::max(file.length, file.position);
    return count;
}

sf_count_t nullTell(void* user)
{
    return nullFileOf(user).position;
}

// libsndfile's reason without its "Error : " prefix.
std::string reasonOf(const char* text)
{
    const std::string reason = text;
    const std::string prefix = "Error : ";
    return reason.rfind(prefix, 0) == 0 ? reason.substr(prefix.size()) : reason;
}

// Empty when libsndfile encodes `format` from start to end, else its reason.
std::string encoderRefusal(const AudioFormat& format)
{
    SF_VIRTUAL_IO io = {nullLength, nullSeek, nullRead, nullWrite, nullTell};
    NullFile sink;
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = format.format;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (file == nullptr)
        return reasonOf(sf_strerror(nullptr));
    constexpr sf_count_t kFrames = 64;
    const std::vector<float> silence(static_cast<size_t>(kFrames * format.channels), 0.0f);
    std::string refusal;
    if (sf_writef_float(file, silence.data(), kFrames) != kFrames)
        refusal = reasonOf(sf_strerror(file));
    if (sf_close(file) != 0 && refusal.empty())
        refusal = reasonOf(sf_strerror(nullptr));
    return refusal;
}

} // namespace

bool isWritableAudioName(const std::string& path)
{
    return containerFor(path) != nullptr;
}

std::string writableExtensions()
{
    std::string list;
    for (const Container& container : kContainers)
        list += (list.empty() ? "." : ", .") + std::string(container.extension);
    return list;
}

OutputChoice chooseOutputFormat(const std::string& outputPath, const AudioFormat& track)
{
    const Container* container = containerFor(outputPath);
    if (container == nullptr)
        throw usageError("cannot write \"" + outputPath + "\": hollowtap writes " + writableExtensions());

    OutputChoice choice;
    choice.format = track;
    const int trackEncoding = track.format & SF_FORMAT_SUBMASK;
    if (container->lossyEncoding != 0) {
        choice.format.format = container->major | container->lossyEncoding;
        choice.description = container->label;
    } else {
        SF_INFO kept{};
        kept.samplerate = track.sampleRate;
        kept.channels = track.channels;
        kept.format = container->major | trackEncoding;
        const bool keep = isPlain(trackEncoding) && sf_format_check(&kept) != 0;
        choice.format.format = container->major | (keep ? trackEncoding : kFallbackEncoding);
        choice.description = std::string(container->label) + ", " + encodingName(choice.format.format);
        if (!keep)
            choice.note = std::string(container->label) + " does not hold the track's encoding (" +
                          encodingName(track.format) + "); \"" + outputPath + "\" is written as " +
                          encodingName(kFallbackEncoding);
    }

    const std::string refusal = encoderRefusal(choice.format);
    if (!refusal.empty())
        throw CliError("cannot write \"" + outputPath + "\" as " + container->label + " at " +
                       std::to_string(track.sampleRate) + " Hz (" +
                       (track.channels == 1 ? "mono" : "stereo") + "): " + refusal +
                       " Choose another format, such as .wav or .flac");
    return choice;
}

} // namespace hollowtap
