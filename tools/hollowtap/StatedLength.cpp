#include "StatedLength.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hollowtap {

namespace {

// Where a RIFF-like file states its data size: in the data chunk's own size
// field, or for RF64 in the ds64 chunk, `offset` bytes into it (64-bit).
struct SizeChunk {
    int major;
    const char* id;
    int64_t leadingBytes; // what the data chunk holds before the samples
    int offset;           // -1: the chunk's own size; else the 64-bit field at this offset
};
constexpr SizeChunk kSizeChunks[] = {
    {SF_FORMAT_WAV, "data", 0, -1},
    {SF_FORMAT_WAVEX, "data", 0, -1},
    {SF_FORMAT_AIFF, "SSND", 8, -1},
    {SF_FORMAT_RF64, "ds64", 0, 8},
};

// Streaming writers, which cannot go back to the header, leave these there.
bool sizeUnknown(uint64_t size) noexcept
{
    return size == 0 || size == 0xFFFFFFFFu || size >= (uint64_t{1} << 62);
}

uint64_t littleEndian64(const unsigned char* bytes) noexcept
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

std::optional<int64_t> chunkDataBytes(SNDFILE* file, const SizeChunk& chunk)
{
    SF_CHUNK_INFO wanted{};
    std::snprintf(wanted.id, sizeof wanted.id, "%s", chunk.id);
    wanted.id_size = static_cast<unsigned>(std::strlen(chunk.id));
    SF_CHUNK_ITERATOR* found = sf_get_chunk_iterator(file, &wanted);
    SF_CHUNK_INFO info{};
    if (found == nullptr || sf_get_chunk_size(found, &info) != SF_ERR_NO_ERROR)
        return std::nullopt;
    uint64_t size = info.datalen;
    if (chunk.offset >= 0) {
        unsigned char data[64] = {};
        if (info.datalen < static_cast<unsigned>(chunk.offset + 8) || info.datalen > sizeof data)
            return std::nullopt;
        info.data = data;
        if (sf_get_chunk_data(found, &info) != SF_ERR_NO_ERROR)
            return std::nullopt;
        size = littleEndian64(data + chunk.offset);
    }
    if (sizeUnknown(size))
        return std::nullopt;
    return static_cast<int64_t>(size) - chunk.leadingBytes;
}

// Wave64 names its chunks by GUID and gives each a 64-bit size that counts the
// 24 bytes of GUID and size; chunks start on 8-byte boundaries.
constexpr unsigned char kWave64Data[16] = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                                           0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr int64_t kWave64FirstChunk = 40; // after the riff GUID, its size and the wave GUID
constexpr int kWave64ChunksToLookAt = 64;

std::optional<int64_t> wave64DataBytes(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<int64_t> bytes;
    int64_t at = kWave64FirstChunk;
    for (int chunk = 0; chunk < kWave64ChunksToLookAt; ++chunk) {
        unsigned char header[24];
        if (::pread(descriptor, header, sizeof header, at) != static_cast<ssize_t>(sizeof header))
            break;
        const uint64_t size = littleEndian64(header + 16);
        if (std::memcmp(header, kWave64Data, sizeof kWave64Data) == 0) {
            if (size >= 24 && !sizeUnknown(size))
                bytes = static_cast<int64_t>(size) - 24;
            break;
        }
        if (size < 24 || size >= (uint64_t{1} << 62))
            break;
        at += static_cast<int64_t>((size + 7) & ~uint64_t{7});
    }
    ::close(descriptor);
    return bytes;
}

std::optional<int64_t> headerDataBytes(SNDFILE* file, int major, const std::string& path, bool regularFile)
{
    for (const SizeChunk& chunk : kSizeChunks)
        if (chunk.major == major)
            return chunkDataBytes(file, chunk);
    if (major == SF_FORMAT_W64 && regularFile)
        return wave64DataBytes(path);
    return std::nullopt;
}

// Containers whose header states the length, so that it holds through a FIFO.
constexpr int kLengthInHeader[] = {SF_FORMAT_WAV,  SF_FORMAT_WAVEX, SF_FORMAT_AIFF,
                                   SF_FORMAT_RF64, SF_FORMAT_FLAC,  SF_FORMAT_MPEG};

} // namespace

int bytesPerSample(int format) noexcept
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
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

std::optional<int64_t> statedFrames(SNDFILE* file, const SF_INFO& info, const std::string& path,
                                    bool regularFile)
{
    const int major = info.format & SF_FORMAT_TYPEMASK;
    // libsndfile's "unknown"; FLAC's STREAMINFO says 0 when its writer could not go back to it.
    if (info.frames < 0 || info.frames == SF_COUNT_MAX || (major == SF_FORMAT_FLAC && info.frames == 0))
        return std::nullopt;
    const int frameBytes = bytesPerSample(info.format) * info.channels;
    const std::optional<int64_t> dataBytes =
        frameBytes > 0 ? headerDataBytes(file, major, path, regularFile) : std::nullopt;
    const std::optional<int64_t> headerFrames =
        dataBytes ? std::optional<int64_t>(*dataBytes / frameBytes) : std::nullopt;
    if (regularFile)
        return headerFrames ? std::max(info.frames, *headerFrames) : info.frames;
    if (std::find(std::begin(kLengthInHeader), std::end(kLengthInHeader), major) == std::end(kLengthInHeader))
        return std::nullopt;
    // A data size in a chunk: the header's own, not a streaming writer's placeholder.
    const bool sizeInChunk = std::any_of(std::begin(kSizeChunks), std::end(kSizeChunks),
                                         [&](const SizeChunk& chunk) { return chunk.major == major; });
    return sizeInChunk ? headerFrames : std::optional<int64_t>(info.frames);
}

} // namespace hollowtap
