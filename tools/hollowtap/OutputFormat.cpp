#include "OutputFormat.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CliError.hpp"
#include "StatedLength.hpp"

namespace hollowtap {

namespace {

struct Container {
    const char* extension;
    int major;
    int lossyEncoding; // 0 for lossless containers
    const char* label;
    bool narrowSizes;   // sizes in 32 bits: at most 4 GiB
    bool holdsNoFrames; // libsndfile writes a file of 0 frames that readers open
};

// clang-format off
constexpr Container kContainers[] = {
    {"wav",  SF_FORMAT_WAV,  0,                         "WAV",        true,  true},
    {"aif",  SF_FORMAT_AIFF, 0,                         "AIFF",       true,  true},
    {"aiff", SF_FORMAT_AIFF, 0,                         "AIFF",       true,  true},
    {"flac", SF_FORMAT_FLAC, 0,                         "FLAC",       false, false},
    {"w64",  SF_FORMAT_W64,  0,                         "Wave64",     false, true},
    {"rf64", SF_FORMAT_RF64, 0,                         "RF64",       false, true},
    {"ogg",  SF_FORMAT_OGG,  SF_FORMAT_VORBIS,          "Ogg Vorbis", false, true},
    {"oga",  SF_FORMAT_OGG,  SF_FORMAT_VORBIS,          "Ogg Vorbis", false, true},
    {"opus", SF_FORMAT_OGG,  SF_FORMAT_OPUS,            "Opus",       false, false},
    {"mp3",  SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III,  "MP3",        false, false},
};
// clang-format on

// What a 32-bit size field counts, in bytes of file.
constexpr int64_t kNarrowSizeLimit = 0xFFFFFFFF;
// Room left for the headers and chunks around the samples.
constexpr int64_t kHeaderRoom = 64 * 1024;
// How far off an estimated length may be and still be sure to fit.
constexpr int64_t kEstimateMargin = 4;
// For tests only: a smaller limit in bytes, so that a test crosses it with a
// small file instead of four gigabytes of disk.
constexpr const char* kTestSizeLimitVariable = "HOLLOWTAP_TEST_SIZE_LIMIT";

int64_t narrowSizeLimit()
{
    const char* text = std::getenv(kTestSizeLimitVariable);
    const long long limit = text != nullptr ? std::atoll(text) : 0;
    return limit > kHeaderRoom && limit < kNarrowSizeLimit ? limit : kNarrowSizeLimit;
}

std::string bytesText(double bytes)
{
    char text[32];
    if (bytes >= 1024.0 * 1024 * 1024)
        std::snprintf(text, sizeof text, "%.2f GiB", bytes / (1024.0 * 1024 * 1024));
    else if (bytes >= 1024.0 * 1024)
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024));
    else
        std::snprintf(text, sizeof text, "%.0f KiB", bytes / 1024.0);
    return text;
}

// WAV and AIFF count their sizes in 32 bits. A `.wav` that will not fit, or
// may not, is written as RF64; an `.aif` that will not is refused now, and
// one that grows past the limit while rendering is refused then.
void fitNarrowSizes(OutputChoice& choice, const std::string& outputPath, const AudioFormat& track,
                    std::optional<int64_t> trackFrames)
{
    const int64_t room = narrowSizeLimit() - kHeaderRoom;
    const int64_t frameBytes = bytesPerSample(choice.format.format) * choice.format.channels;
    // Bytes of samples the output will hold; -1 when the track does not say how long it is.
    const int64_t expected = trackFrames ? *trackFrames * frameBytes : -1;
    const std::string start = "cannot write \"" + outputPath + "\": ";
    const bool aiff = (choice.format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    const std::string larger = aiff ? ".wav (RF64 at that size), .rf64, .w64 or .flac" : ".rf64 or .w64";
    const std::string holds =
        " a" + std::string(aiff ? "n AIFF" : " WAV") + " file can hold; choose " + larger;
    if (aiff && expected > room)
        throw CliError(start + "the output would take " + bytesText(static_cast<double>(expected)) +
                       ", more than the " + bytesText(static_cast<double>(room)) + holds);
    const SizeLimit grown{room,
                          start + "the output grew past the " + bytesText(static_cast<double>(room)) + holds};
    // An MP3's length is an estimate, which a VBR file without an index may
    // miss by a factor; every other container's is exact.
    const bool estimate = (track.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    const bool fits = expected >= 0 && (estimate ? expected <= room / kEstimateMargin : expected <= room);
    if (aiff || fits) {
        choice.sizeLimit = grown;
        return;
    }
    choice.format.format = SF_FORMAT_RF64 | (choice.format.format & SF_FORMAT_SUBMASK);
    if (expected >= 0 && !estimate) {
        choice.label = "RF64";
        choice.note = rf64Note(outputPath);
    } else {
        choice.rf64MayEndAsWav = true;
    }
}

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

OutputChoice chooseOutputFormat(const std::string& outputPath, const AudioFormat& track,
                                std::optional<int64_t> trackFrames)
{
    const Container* container = containerFor(outputPath);
    if (container == nullptr)
        throw usageError("cannot write \"" + outputPath + "\": hollowtap writes " + writableExtensions());

    OutputChoice choice;
    choice.format = track;
    choice.label = container->label;
    choice.holdsNoFrames = container->holdsNoFrames;
    const int trackEncoding = track.format & SF_FORMAT_SUBMASK;
    if (container->lossyEncoding != 0) {
        choice.format.format = container->major | container->lossyEncoding;
    } else {
        SF_INFO kept{};
        kept.samplerate = track.sampleRate;
        kept.channels = track.channels;
        kept.format = container->major | trackEncoding;
        const bool holds = sf_format_check(&kept) != 0;
        const bool keep = isPlain(trackEncoding) && holds;
        choice.format.format = container->major | (keep ? trackEncoding : kFallbackEncoding);
        const std::string written = "\"" + outputPath + "\" is written as " + encodingName(kFallbackEncoding);
        if (!holds)
            choice.note = std::string(container->label) + " does not hold the track's encoding (" +
                          encodingName(track.format) + "); " + written;
        else if (!keep)
            choice.note = written + ": hollowtap keeps the track's encoding (" + encodingName(track.format) +
                          ") only when it is PCM or floating point";
        if (container->narrowSizes)
            fitNarrowSizes(choice, outputPath, track, trackFrames);
    }
    choice.description = outputDescription(choice);

    const std::string refusal = encoderRefusal(choice.format);
    if (!refusal.empty())
        throw CliError("cannot write \"" + outputPath + "\" as " + container->label + " at " +
                       std::to_string(track.sampleRate) + " Hz (" +
                       (track.channels == 1 ? "mono" : "stereo") + "): " + refusal +
                       " Choose another format, such as .wav or .flac");
    return choice;
}

std::string outputDescription(const OutputChoice& choice)
{
    const bool lossless = (choice.format.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG &&
                          (choice.format.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    return lossless ? choice.label + ", " + encodingName(choice.format.format) : choice.label;
}

std::string rf64Note(const std::string& outputPath)
{
    return "\"" + outputPath + "\" is larger than a WAV file can count (" +
           bytesText(static_cast<double>(narrowSizeLimit() - kHeaderRoom)) +
           "), so it is written as RF64, the WAV with 64-bit sizes that most DAWs, sox and ffmpeg read";
}

} // namespace hollowtap
