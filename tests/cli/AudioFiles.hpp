// Small generated signals and the files the tests feed the tool.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace clitest {

// Planar audio: one vector per channel.
struct Audio {
    int sampleRate = 48000;
    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<std::vector<float>> channels;

    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

void writeAudio(const std::string& path, const Audio& audio);
Audio readAudio(const std::string& path);

// A sine at `hz` and linear `amplitude` on every channel.
Audio sine(int sampleRate, int channelCount, double seconds, double hz, double amplitude);
// Bursts of a 70 Hz sine at -6 dBFS, 80 ms long every 250 ms, starting at 50 ms:
// a lead that the default program ducks by its full depth.
Audio kickBursts(int sampleRate, int channelCount, double seconds);
// A track with energy in the default cut zone and above it: 90 Hz and 1 kHz.
Audio bassAndTone(int sampleRate, int channelCount, double seconds);

} // namespace clitest
