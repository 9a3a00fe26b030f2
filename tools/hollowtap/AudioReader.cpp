#include "AudioReader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CliError.hpp"
#include "LevelTrace.hpp"
#include "StatedLength.hpp"

namespace hollowtap {

namespace {

constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 768000;

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::string secondsText(int64_t frames, int sampleRate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / sampleRate);
    return text;
}

std::string rateRefusal(const std::string& shown, long long rate)
{
    return shown + " has a sample rate of " + std::to_string(rate) + " Hz; hollowtap takes " +
           std::to_string(kLowestRate) + " to " + std::to_string(kHighestRate) + " Hz";
}

std::string channelRefusal(const std::string& shown, long long channels)
{
    return shown + " has " + std::to_string(channels) + " channels; hollowtap takes mono or stereo files";
}

// The value after `label` in libsndfile's account of a failed open, if it is there.
bool loggedValue(const std::string& log, const char* label, long long& value)
{
    const auto at = log.find(label);
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at + std::strlen(label), " : %lld", &value) == 1;
}

// libsndfile refuses a header whose rate or channel count makes no sense with
// "SF_INFO struct incomplete"; its log of the open says which value it was.
std::string openRefusal(const std::string& shown)
{
    char log[4096] = {};
    sf_command(nullptr, SFC_GET_LOG_INFO, log, sizeof log);
    long long rate = 0, channels = 0;
    if (loggedValue(log, "\n Sample rate", rate) && loggedValue(log, "\n Channels", channels)) {
        // The header holds the rate as 32 unsigned bits, which libsndfile read as signed.
        if (rate < 1)
            return rateRefusal(shown, static_cast<long long>(static_cast<uint32_t>(rate)));
        if (channels < 1)
            return channelRefusal(shown, channels);
    }
    return "cannot read " + shown + ": " + sf_strerror(nullptr);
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
    if (S_ISFIFO(status.st_mode)) {
        fFifo = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fFifo < 0)
            throw CliError(shown + ": " + std::strerror(errno));
        const std::string start = peekFifo(fFifo, 4);
        if (isRf64Stream(start)) {
            ::close(fFifo);
            throw CliError(shown + " is RF64 in a FIFO, which libsndfile reads from the wrong byte; give the "
                                   "file itself, or send WAV or Wave64 through the FIFO");
        }
        if (isFlacStream(start)) {
            fRewindableFifo = std::make_unique<RewindableFifo>(fFifo);
            SF_VIRTUAL_IO io = RewindableFifo::io();
            fFile = sf_open_virtual(&io, SFM_READ, &info, fRewindableFifo.get());
        } else {
            fFile = sf_open_fd(fFifo, SFM_READ, &info, SF_FALSE);
        }
    } else {
        fFile = sf_open(path.c_str(), SFM_READ, &info);
    }
    const auto refuse = [&](const std::string& message) {
        if (fFile != nullptr)
            sf_close(fFile);
        fFile = nullptr;
        if (fFifo >= 0)
            ::close(fFifo);
        throw CliError(message);
    };
    if (fFile == nullptr)
        refuse(openRefusal(shown));
    if (info.channels < 1 || info.channels > 2)
        refuse(channelRefusal(shown, info.channels));
    if (info.samplerate < kLowestRate || info.samplerate > kHighestRate)
        refuse(rateRefusal(shown, info.samplerate));
    fFormat = {info.samplerate, info.channels, info.format};
    const bool regularFile = S_ISREG(status.st_mode);
    fPromisedFrames = statedFrames(fFile, info, path, regularFile);
    fExpectedFrames = regularFile && fPromisedFrames ? std::optional<int64_t>(info.frames) : fPromisedFrames;
}

AudioReader::~AudioReader()
{
    if (fFile != nullptr)
        sf_close(fFile);
    if (fFifo >= 0)
        ::close(fFifo);
}

size_t AudioReader::read(float* left, float* right, size_t frames)
{
    if (fEnded)
        return 0;
    const size_t count = readInterleaved(left, right, frames);
    fFramesRead += static_cast<int64_t>(count);
    if (count < frames)
        fEnded = true;
    const int readError = fRewindableFifo ? fRewindableFifo->readError() : 0;
    if (sf_error(fFile) == SF_ERR_NO_ERROR && readError == 0)
        return count;

    fEnded = true;
    const std::string reason = readError != 0 ? std::strerror(readError) : sf_strerror(fFile);
    const std::string where = "after " + secondsText(fFramesRead, fFormat.sampleRate);
    if (!fAcceptDamaged)
        throw CliError("cannot decode the " + fRole + " file " + quoted(fPath) + " " + where + ": " + reason +
                       "; pass --accept-damaged to render what decodes");
    fDamage = "decoding stopped " + where + ": " + reason;
    return count;
}

size_t AudioReader::readInterleaved(float* left, float* right, size_t frames)
{
    if (fFormat.channels == 1) {
        const sf_count_t got = sf_readf_float(fFile, left, static_cast<sf_count_t>(frames));
        const size_t count = got > 0 ? static_cast<size_t>(got) : 0;
        fNonFinite += static_cast<int64_t>(hollowtap::nonFiniteSamples(left, count));
        std::memcpy(right, left, count * sizeof(float));
        return count;
    }
    fInterleaved.resize(frames * 2);
    const sf_count_t got = sf_readf_float(fFile, fInterleaved.data(), static_cast<sf_count_t>(frames));
    const size_t count = got > 0 ? static_cast<size_t>(got) : 0;
    fNonFinite += static_cast<int64_t>(hollowtap::nonFiniteSamples(fInterleaved.data(), 2 * count));
    for (size_t i = 0; i < count; ++i) {
        left[i] = fInterleaved[2 * i];
        right[i] = fInterleaved[2 * i + 1];
    }
    return count;
}

} // namespace hollowtap
