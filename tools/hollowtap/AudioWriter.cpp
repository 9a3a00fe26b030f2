#include "AudioWriter.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CliError.hpp"
#include "OutputFile.hpp"
#include "StatedLength.hpp"

namespace hollowtap {

namespace {

AudioWriter::Sink& sinkOf(void* user)
{
    return *static_cast<AudioWriter::Sink*>(user);
}

sf_count_t fileLength(void* user)
{
    struct stat status {};
    return ::fstat(sinkOf(user).descriptor, &status) == 0 ? status.st_size : -1;
}

sf_count_t seekTo(sf_count_t offset, int whence, void* user)
{
    return ::lseek(sinkOf(user).descriptor, offset, whence);
}

sf_count_t readBytes(void* data, sf_count_t count, void* user)
{
    const ssize_t got = ::read(sinkOf(user).descriptor, data, static_cast<size_t>(count));
    return got > 0 ? got : 0;
}

sf_count_t writeBytes(const void* data, sf_count_t count, void* user)
{
    AudioWriter::Sink& sink = sinkOf(user);
    if (sink.error != 0)
        return 0;
    if (!writeFully(sink.descriptor, data, static_cast<size_t>(count))) {
        sink.error = errno;
        return 0;
    }
    return count;
}

sf_count_t position(void* user)
{
    return ::lseek(sinkOf(user).descriptor, 0, SEEK_CUR);
}

SF_VIRTUAL_IO descriptorIo = {fileLength, seekTo, readBytes, writeBytes, position};

} // namespace

AudioWriter::AudioWriter(int descriptor, const AudioFormat& format, const std::string& shownPath,
                         const WriteRules& rules)
    : fSink{descriptor}, fFormat(format), fShownPath(shownPath), fRules(rules)
{
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = format.format;
    fFile = sf_open_virtual(&descriptorIo, SFM_WRITE, &info, &fSink);
    if (fFile == nullptr)
        fail(sf_strerror(nullptr));
    if (clipsBeyondFullScale(format.format))
        sf_command(fFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Only before the first write.
    if (rules.rf64MayEndAsWav)
        sf_command(fFile, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
}

AudioWriter::~AudioWriter()
{
    if (fFile != nullptr)
        sf_close(fFile);
}

void AudioWriter::write(const float* left, const float* right, size_t frames)
{
    fDataBytes += static_cast<int64_t>(frames) * fFormat.channels * bytesPerSample(fFormat.format);
    if (fRules.sizeLimit && fDataBytes > fRules.sizeLimit->dataBytes)
        throw CliError(fRules.sizeLimit->refusal);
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
    if (wrote != static_cast<sf_count_t>(frames) || fSink.error != 0)
        fail(sf_strerror(fFile));
}

void AudioWriter::close()
{
    SNDFILE* file = fFile;
    fFile = nullptr;
    if (sf_close(file) != 0 || fSink.error != 0)
        fail(sf_strerror(nullptr));
    char magic[4] = {};
    fWroteRf64 = ::pread(fSink.descriptor, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
                 std::memcmp(magic, "RF64", sizeof magic) == 0;
}

void AudioWriter::fail(const std::string& what) const
{
    // The system's reason says more than a codec's ("Unspecified internal error.").
    throw CliError("cannot write " + ("\"" + fShownPath + "\"") + ": " +
                   (fSink.error != 0 ? std::strerror(fSink.error) : what));
}

} // namespace hollowtap
