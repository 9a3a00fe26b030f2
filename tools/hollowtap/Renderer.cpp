#include "Renderer.hpp"

#include <algorithm>
#include <cmath>

#include "CliError.hpp"
#include "Interrupt.hpp"

namespace hollowtap {

namespace {

constexpr size_t kReadFrames = 16 * kBlockFrames;
constexpr float kDuckedDb = 1.0f;

float peakOf(const float* samples, size_t count, float peak)
{
    for (size_t i = 0; i < count; ++i) {
        const float magnitude = std::fabs(samples[i]);
        // NaN compares false and is skipped.
        peak = magnitude > peak ? magnitude : peak;
    }
    return peak;
}

size_t samplesBeyondFullScale(const float* samples, size_t count)
{
    size_t beyond = 0;
    for (size_t i = 0; i < count; ++i)
        beyond += std::fabs(samples[i]) > 1.0f ? 1 : 0;
    return beyond;
}

// Adds one block to the slices it overlaps.
void traceBlock(LevelTrace& trace, int64_t totalFrames, int64_t start, const float* const* track,
                const float* const* lead, const float* const* output, size_t frames, float reductionDb)
{
    const size_t slices = trace.slices();
    size_t done = 0;
    while (done < frames) {
        const int64_t frame = start + static_cast<int64_t>(done);
        const size_t slice = std::min(slices - 1, static_cast<size_t>(frame * static_cast<int64_t>(slices) /
                                                                      std::max<int64_t>(totalFrames, 1)));
        const int64_t sliceEnd = (static_cast<int64_t>(slice) + 1) * totalFrames / static_cast<int64_t>(slices);
        const size_t count = std::min(frames - done, static_cast<size_t>(std::max<int64_t>(sliceEnd - frame, 1)));
        for (int ch = 0; ch < 2; ++ch) {
            trace.trackPeak[slice] = peakOf(track[ch] + done, count, trace.trackPeak[slice]);
            trace.leadPeak[slice] = peakOf(lead[ch] + done, count, trace.leadPeak[slice]);
            trace.outputPeak[slice] = peakOf(output[ch] + done, count, trace.outputPeak[slice]);
        }
        trace.reductionDb[slice] = std::max(trace.reductionDb[slice], reductionDb);
        done += count;
    }
}

} // namespace

RenderStats renderStreams(RenderStreams streams, RenderBackend& backend, LevelTrace* trace,
                          const std::function<void(double)>& progress)
{
    RenderStats stats;
    stats.sampleRate = streams.track.format().sampleRate;
    const int64_t totalFrames = streams.track.frames();
    backend.start(stats.sampleRate, kBlockFrames);

    std::vector<float> buffers(6 * kReadFrames, 0.0f);
    float* const track[2] = {buffers.data(), buffers.data() + kReadFrames};
    float* const lead[2] = {buffers.data() + 2 * kReadFrames, buffers.data() + 3 * kReadFrames};
    float* const output[2] = {buffers.data() + 4 * kReadFrames, buffers.data() + 5 * kReadFrames};

    for (;;) {
        if (interruptRequested())
            throw CliError("interrupted; no output written", kExitInterrupted);
        const size_t got = streams.track.read(track[0], track[1], kReadFrames);
        if (got == 0)
            break;
        if (streams.lead != nullptr)
            streams.lead->read(lead[0], lead[1], got);

        for (size_t offset = 0; offset < got; offset += kBlockFrames) {
            const auto frames = static_cast<uint32_t>(std::min<size_t>(kBlockFrames, got - offset));
            float* const inputs[4] = {track[0] + offset, track[1] + offset, lead[0] + offset, lead[1] + offset};
            float* const outputs[2] = {output[0] + offset, output[1] + offset};
            backend.process(inputs, outputs, frames);

            const float reduction = backend.reductionMeter();
            stats.largestReductionDb = std::max(stats.largestReductionDb, reduction);
            stats.duckedFrames += reduction > kDuckedDb ? frames : 0;
            if (trace != nullptr)
                traceBlock(*trace, totalFrames, stats.frames + static_cast<int64_t>(offset), inputs, inputs + 2,
                           outputs, frames, reduction);
        }

        for (int ch = 0; ch < 2; ++ch) {
            stats.trackPeak = peakOf(track[ch], got, stats.trackPeak);
            stats.leadPeak = peakOf(lead[ch], got, stats.leadPeak);
            stats.outputPeak = peakOf(output[ch], got, stats.outputPeak);
        }
        // A mono file is written from the left channel: count only what lands in the file.
        const int writtenChannels = streams.output.channels();
        for (int ch = 0; ch < writtenChannels; ++ch)
            stats.clippedSamples += static_cast<int64_t>(samplesBeyondFullScale(output[ch], got));

        streams.output.write(output[0], output[1], got);
        stats.frames += static_cast<int64_t>(got);
        if (progress)
            progress(totalFrames > 0 ? static_cast<double>(stats.frames) / static_cast<double>(totalFrames) : 1.0);
    }
    return stats;
}

} // namespace hollowtap
