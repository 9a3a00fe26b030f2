#include "AudioFiles.hpp"

#include <cmath>
#include <stdexcept>

namespace clitest {

namespace {
constexpr double kTwoPi = 6.283185307179586;

Audio silentAudio(int sampleRate, int channelCount, double seconds)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign(channelCount, std::vector<float>(static_cast<size_t>(seconds * sampleRate), 0.0f));
    return audio;
}
} // namespace

void writeAudio(const std::string& path, const Audio& audio)
{
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = static_cast<int>(audio.channels.size());
    info.format = audio.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    std::vector<float> interleaved(audio.frames() * audio.channels.size());
    for (size_t i = 0; i < audio.frames(); ++i)
        for (size_t ch = 0; ch < audio.channels.size(); ++ch)
            interleaved[i * audio.channels.size() + ch] = audio.channels[ch][i];
    sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(audio.frames()));
    sf_close(file);
}

Audio readAudio(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path);
    std::vector<float> interleaved(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    Audio audio;
    audio.sampleRate = info.samplerate;
    audio.format = info.format;
    audio.channels.assign(info.channels, std::vector<float>(static_cast<size_t>(info.frames)));
    for (size_t i = 0; i < static_cast<size_t>(info.frames); ++i)
        for (int ch = 0; ch < info.channels; ++ch)
            audio.channels[ch][i] = interleaved[i * info.channels + ch];
    return audio;
}

Audio sine(int sampleRate, int channelCount, double seconds, double hz, double amplitude)
{
    Audio audio = silentAudio(sampleRate, channelCount, seconds);
    for (auto& channel : audio.channels)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = static_cast<float>(amplitude * std::sin(kTwoPi * hz * i / sampleRate));
    return audio;
}

Audio kickBursts(int sampleRate, int channelCount, double seconds)
{
    Audio audio = silentAudio(sampleRate, channelCount, seconds);
    for (auto& channel : audio.channels)
        for (size_t i = 0; i < channel.size(); ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            const double inPeriod = std::fmod(t - 0.05, 0.25);
            if (t >= 0.05 && inPeriod < 0.08)
                channel[i] = static_cast<float>(0.5 * std::sin(kTwoPi * 70.0 * inPeriod));
        }
    return audio;
}

Audio bassAndTone(int sampleRate, int channelCount, double seconds)
{
    Audio audio = silentAudio(sampleRate, channelCount, seconds);
    for (size_t ch = 0; ch < audio.channels.size(); ++ch)
        for (size_t i = 0; i < audio.frames(); ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            // The channels differ a little, so a swap or a mono mix-down would show.
            audio.channels[ch][i] = static_cast<float>(0.3 * std::sin(kTwoPi * 90.0 * t) +
                                                       (0.1 + 0.05 * ch) * std::sin(kTwoPi * 1000.0 * t));
        }
    return audio;
}

} // namespace clitest
