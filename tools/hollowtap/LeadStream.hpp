// The sidechain lead as the plug-in needs it: at the track's sample rate
// (libsamplerate when the file's differs), stereo, and silent after its end
// so a short lead pads and a long one is simply not read further.
#pragma once

#include <samplerate.h>

#include <memory>
#include <vector>

#include "AudioFile.hpp"

namespace hollowtap {

class LeadStream {
public:
    // Throws CliError if the resampler cannot start.
    LeadStream(std::unique_ptr<AudioReader> reader, int trackSampleRate);
    ~LeadStream();
    LeadStream(const LeadStream&) = delete;
    LeadStream& operator=(const LeadStream&) = delete;

    bool isResampled() const noexcept { return fResampler != nullptr; }

    // Writes exactly `frames` frames to each channel.
    void read(float* left, float* right, size_t frames);

private:
    static long supplyInput(void* self, float** data);

    std::unique_ptr<AudioReader> fReader;
    SRC_STATE* fResampler = nullptr;
    double fRatio = 1.0; // output frames per input frame
    bool fEnded = false;
    std::vector<float> fInputLeft, fInputRight, fInputInterleaved, fOutputInterleaved;
};

} // namespace hollowtap
