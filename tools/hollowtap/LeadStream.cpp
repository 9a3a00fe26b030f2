#include "LeadStream.hpp"

#include <algorithm>

#include "CliError.hpp"

namespace hollowtap {

namespace {
constexpr size_t kInputChunkFrames = 4096;
// The lead only drives the detector, never reaches the output: the fastest
// band-limited converter is more than clean enough for a level detector.
constexpr int kConverter = SRC_SINC_FASTEST;
} // namespace

LeadStream::LeadStream(std::unique_ptr<AudioReader> reader, int trackSampleRate) : fReader(std::move(reader))
{
    const int leadRate = fReader->format().sampleRate;
    if (leadRate == trackSampleRate)
        return;
    int error = 0;
    fResampler = src_callback_new(&LeadStream::supplyInput, kConverter, 2, &error, this);
    if (fResampler == nullptr)
        throw CliError(std::string("cannot resample the sidechain: ") + src_strerror(error));
    fRatio = static_cast<double>(trackSampleRate) / leadRate;
}

LeadStream::~LeadStream()
{
    if (fResampler != nullptr)
        src_delete(fResampler);
}

long LeadStream::supplyInput(void* self, float** data)
{
    auto& stream = *static_cast<LeadStream*>(self);
    stream.fInputLeft.resize(kInputChunkFrames);
    stream.fInputRight.resize(kInputChunkFrames);
    size_t got = 0;
    // An exception must not cross libsamplerate's C frames.
    try {
        got = stream.fReader->read(stream.fInputLeft.data(), stream.fInputRight.data(), kInputChunkFrames);
    } catch (...) {
        stream.fReadFailure = std::current_exception();
    }
    stream.fInputInterleaved.resize(2 * got);
    for (size_t i = 0; i < got; ++i) {
        stream.fInputInterleaved[2 * i] = stream.fInputLeft[i];
        stream.fInputInterleaved[2 * i + 1] = stream.fInputRight[i];
    }
    *data = stream.fInputInterleaved.data();
    return static_cast<long>(got);
}

void LeadStream::read(float* left, float* right, size_t frames)
{
    size_t filled = 0;
    if (!fEnded && fResampler == nullptr) {
        filled = fReader->read(left, right, frames);
    } else if (!fEnded) {
        fOutputInterleaved.resize(2 * frames);
        while (filled < frames) {
            const long got = src_callback_read(fResampler, fRatio, static_cast<long>(frames - filled),
                                               fOutputInterleaved.data() + 2 * filled);
            if (fReadFailure)
                std::rethrow_exception(fReadFailure);
            if (got <= 0)
                break;
            filled += static_cast<size_t>(got);
        }
        for (size_t i = 0; i < filled; ++i) {
            left[i] = fOutputInterleaved[2 * i];
            right[i] = fOutputInterleaved[2 * i + 1];
        }
    }
    if (filled < frames) {
        fEnded = true;
        fPaddedFrames += static_cast<int64_t>(frames - filled);
        std::fill(left + filled, left + frames, 0.0f);
        std::fill(right + filled, right + frames, 0.0f);
    }
}

} // namespace hollowtap
