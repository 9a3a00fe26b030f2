// The sidechain lead as the plug-in needs it: at the track's sample rate
// (libsamplerate when the file's differs), stereo, and silent after its end
// so a short lead pads and a long one is simply not read further.
#pragma once

#include <samplerate.h>

#include <exception>
#include <memory>
#include <vector>

#include "AudioReader.hpp"

namespace hollowtap {

class LeadStream {
public:
    // Throws CliError if the resampler cannot start.
    LeadStream(std::unique_ptr<AudioReader> reader, int trackSampleRate);
    ~LeadStream();
    LeadStream(const LeadStream&) = delete;
    LeadStream& operator=(const LeadStream&) = delete;

    const AudioReader& file() const noexcept { return *fReader; }
    bool isResampled() const noexcept { return fResampler != nullptr; }
    // Frames of silence added after the lead's end, at the track's rate.
    int64_t paddedFrames() const noexcept { return fPaddedFrames; }
    // Whether the lead had reached its end by the last read.
    bool ended() const noexcept { return fEnded; }

    // Writes exactly `frames` frames to each channel. Throws CliError as AudioReader::read does.
    void read(float* left, float* right, size_t frames);

private:
    static long supplyInput(void* self, float** data);

    std::unique_ptr<AudioReader> fReader;
    SRC_STATE* fResampler = nullptr;
    double fRatio = 1.0; // output frames per input frame
    bool fEnded = false;
    int64_t fPaddedFrames = 0;
    std::exception_ptr fReadFailure; // thrown inside libsamplerate's callback, rethrown outside it
    std::vector<float> fInputLeft, fInputRight, fInputInterleaved, fOutputInterleaved;
};

} // namespace hollowtap
