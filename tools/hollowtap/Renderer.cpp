#include "Renderer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>

#include "CliError.hpp"
#include "HandOff.hpp"
#include "Interrupt.hpp"

namespace hollowtap {

namespace {

constexpr size_t kChunkFrames = 32 * kBlockFrames;
constexpr size_t kChunkCount = 6;
constexpr float kDuckedDb = 1.0f;

// One stretch of the render: track and lead in, output out, planar.
struct Chunk {
    std::vector<float> samples = std::vector<float>(6 * kChunkFrames, 0.0f);
    size_t frames = 0;

    float* track(int ch) { return samples.data() + ch * kChunkFrames; }
    float* lead(int ch) { return samples.data() + (2 + ch) * kChunkFrames; }
    float* output(int ch) { return samples.data() + (4 + ch) * kChunkFrames; }
};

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
        const int64_t sliceEnd =
            (static_cast<int64_t>(slice) + 1) * totalFrames / static_cast<int64_t>(slices);
        const size_t count =
            std::min(frames - done, static_cast<size_t>(std::max<int64_t>(sliceEnd - frame, 1)));
        for (int ch = 0; ch < 2; ++ch) {
            trace.trackPeak[slice] = peakOf(track[ch] + done, count, trace.trackPeak[slice]);
            trace.leadPeak[slice] = peakOf(lead[ch] + done, count, trace.leadPeak[slice]);
            trace.outputPeak[slice] = peakOf(output[ch] + done, count, trace.outputPeak[slice]);
        }
        trace.reductionDb[slice] = std::max(trace.reductionDb[slice], reductionDb);
        trace.reductionSum[slice] += static_cast<double>(reductionDb) * static_cast<double>(count);
        trace.frames[slice] += static_cast<int64_t>(count);
        done += count;
    }
}

// The plug-in's part of a chunk, in blocks of kBlockFrames, reading the meter after each.
void processChunk(Chunk& chunk, RenderBackend& backend, RenderStats& stats, LevelTrace* trace,
                  int64_t totalFrames)
{
    for (size_t offset = 0; offset < chunk.frames; offset += kBlockFrames) {
        const auto frames = static_cast<uint32_t>(std::min<size_t>(kBlockFrames, chunk.frames - offset));
        float* const inputs[4] = {chunk.track(0) + offset, chunk.track(1) + offset, chunk.lead(0) + offset,
                                  chunk.lead(1) + offset};
        float* const outputs[2] = {chunk.output(0) + offset, chunk.output(1) + offset};
        backend.process(inputs, outputs, frames);

        const float reduction = backend.reductionMeter();
        stats.largestReductionDb = std::max(stats.largestReductionDb, reduction);
        stats.duckedFrames += reduction > kDuckedDb ? frames : 0;
        if (trace != nullptr)
            traceBlock(*trace, totalFrames, stats.frames + static_cast<int64_t>(offset), inputs, inputs + 2,
                       outputs, frames, reduction);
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

    // Chunks travel: track reader -> lead reader -> plug-in (this thread) -> writer -> track reader.
    std::vector<Chunk> chunks(kChunkCount);
    HandOff<Chunk> empty, withTrack, filled, processed;
    for (Chunk& chunk : chunks)
        empty.push(&chunk);
    std::atomic<bool> stopping{false};

    // Each side thread keeps its own numbers and failure; all are read after the joins.
    float trackPeak = 0.0f, leadPeak = 0.0f, outputPeak = 0.0f;
    int64_t clipped = 0;
    std::exception_ptr failures[3];

    // Runs `step` on each chunk from `from` and passes it to `to`; closes `to` at the end.
    const auto stage = [&](HandOff<Chunk>& from, HandOff<Chunk>& to, std::exception_ptr& failure, auto step) {
        return std::thread([&, step] {
            try {
                while (Chunk* chunk = from.pop()) {
                    if (stopping || !step(*chunk))
                        break;
                    to.push(chunk);
                }
            } catch (...) {
                failure = std::current_exception();
                stopping = true;
            }
            to.close();
        });
    };
    std::thread trackReader = stage(empty, withTrack, failures[0], [&](Chunk& chunk) {
        chunk.frames = streams.track.read(chunk.track(0), chunk.track(1), kChunkFrames);
        for (int ch = 0; ch < 2; ++ch)
            trackPeak = peakOf(chunk.track(ch), chunk.frames, trackPeak);
        return chunk.frames > 0;
    });
    std::thread leadReader = stage(withTrack, filled, failures[1], [&](Chunk& chunk) {
        if (streams.lead != nullptr)
            streams.lead->read(chunk.lead(0), chunk.lead(1), chunk.frames);
        for (int ch = 0; ch < 2; ++ch)
            leadPeak = peakOf(chunk.lead(ch), chunk.frames, leadPeak);
        return true;
    });
    std::thread writer = stage(processed, empty, failures[2], [&](Chunk& chunk) {
        for (int ch = 0; ch < 2; ++ch)
            outputPeak = peakOf(chunk.output(ch), chunk.frames, outputPeak);
        // A mono file is written from the left channel: count only what lands in the file.
        for (int ch = 0; ch < streams.output.channels(); ++ch)
            clipped += static_cast<int64_t>(samplesBeyondFullScale(chunk.output(ch), chunk.frames));
        streams.output.write(chunk.output(0), chunk.output(1), chunk.frames);
        return true;
    });
    const auto joinAll = [&] {
        for (HandOff<Chunk>* handOff : {&empty, &withTrack, &filled, &processed})
            handOff->close();
        for (std::thread* thread : {&trackReader, &leadReader, &writer})
            thread->join();
    };

    try {
        while (Chunk* chunk = filled.pop()) {
            if (interruptRequested())
                throw CliError("interrupted; no output written", kExitInterrupted);
            if (stopping)
                break;
            processChunk(*chunk, backend, stats, trace, totalFrames);
            stats.frames += static_cast<int64_t>(chunk->frames);
            processed.push(chunk);
            if (progress)
                progress(totalFrames > 0
                             ? static_cast<double>(stats.frames) / static_cast<double>(totalFrames)
                             : 1.0);
        }
    } catch (...) {
        stopping = true;
        joinAll();
        throw;
    }
    // The writer may still be busy: closing `processed` lets it finish what it holds.
    processed.close();
    writer.join();
    stopping = true;
    for (HandOff<Chunk>* handOff : {&empty, &withTrack, &filled})
        handOff->close();
    trackReader.join();
    leadReader.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);

    stats.trackPeak = trackPeak;
    stats.leadPeak = leadPeak;
    stats.outputPeak = outputPeak;
    stats.clippedSamples = clipped;
    return stats;
}

} // namespace hollowtap
