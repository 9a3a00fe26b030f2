#include "Renderer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "CliError.hpp"
#include "HandOff.hpp"
#include "SignalCleanup.hpp"

namespace hollowtap {

namespace {

constexpr size_t kChunkFrames = 32 * kBlockFrames;
constexpr size_t kChunkCount = 6;

// One stretch of the render: track and lead in, output out, planar.
struct Chunk {
    std::vector<float> samples = std::vector<float>(6 * kChunkFrames, 0.0f);
    size_t frames = 0;

    float* track(int ch) { return samples.data() + ch * kChunkFrames; }
    float* lead(int ch) { return samples.data() + (2 + ch) * kChunkFrames; }
    float* output(int ch) { return samples.data() + (4 + ch) * kChunkFrames; }
};

size_t samplesBeyondFullScale(const float* samples, size_t count)
{
    size_t beyond = 0;
    for (size_t i = 0; i < count; ++i)
        beyond += std::fabs(samples[i]) > 1.0f ? 1 : 0;
    return beyond;
}

// The running peak of one input, kept by the thread that reads it.
struct InputPeak {
    float peak = 0.0f;

    void add(Chunk& chunk, float* (Chunk::*channel)(int))
    {
        for (int ch = 0; ch < 2; ++ch)
            peak = finitePeak((chunk.*channel)(ch), chunk.frames, peak);
    }
};

// The side threads of one render. However the render ends (done, failed, or
// a thread that could not start), they are told to stop and are joined
// before the hand-offs and chunks they use go away.
class SideThreads {
public:
    SideThreads(std::function<void()> stopAll, size_t count) : fStopAll(std::move(stopAll))
    {
        fThreads.reserve(count);
    }
    ~SideThreads()
    {
        stopAll();
        joinAll();
    }
    SideThreads(const SideThreads&) = delete;
    SideThreads& operator=(const SideThreads&) = delete;

    // Throws CliError when the system cannot start another thread (a memory or process limit).
    void start(std::function<void()> body)
    {
        try {
            fThreads.emplace_back(std::move(body));
        } catch (const std::system_error& error) {
            throw CliError(std::string("cannot start the threads that read and write the files: ") +
                           error.code().message());
        }
    }
    void stopAll() { fStopAll(); }
    void join(size_t index)
    {
        if (fThreads[index].joinable())
            fThreads[index].join();
    }
    void joinAll()
    {
        for (size_t i = 0; i < fThreads.size(); ++i)
            join(i);
    }

private:
    std::function<void()> fStopAll;
    std::vector<std::thread> fThreads;
};

// The plug-in's part of a chunk, in blocks of kBlockFrames, reading the meters after each.
void processChunk(Chunk& chunk, RenderBackend& backend, RenderStats& stats, LevelTrace* trace)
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
        stats.detectorPeakDb = std::max(stats.detectorPeakDb, backend.detectorPeakMeter());
        if (trace != nullptr)
            trace->add(inputs, inputs + 2, outputs, frames, reduction);
    }
}

} // namespace

RenderStats renderStreams(RenderStreams streams, RenderBackend& backend, LevelTrace* trace,
                          const std::function<void(int64_t)>& progress)
{
    RenderStats stats;
    stats.sampleRate = streams.track.format().sampleRate;
    backend.start(stats.sampleRate, kBlockFrames);

    // Chunks travel: track reader -> lead reader -> plug-in (this thread) -> writer -> track reader.
    std::vector<Chunk> chunks(kChunkCount);
    HandOff<Chunk> empty, withTrack, filled, processed;
    for (Chunk& chunk : chunks)
        empty.push(&chunk);
    std::atomic<bool> stopping{false};

    // Each side thread keeps its own numbers and failure; all are read after the joins.
    InputPeak track, lead;
    float outputPeak = 0.0f;
    int64_t clipped = 0;
    std::exception_ptr failures[3];

    // Runs `step` on each chunk from `from` and passes it to `to`; closes `to` at the end.
    const auto stage = [&](HandOff<Chunk>& from, HandOff<Chunk>& to, std::exception_ptr& failure, auto step) {
        return [&, step] {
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
        };
    };
    SideThreads threads(
        [&] {
            stopping = true;
            for (HandOff<Chunk>* handOff : {&empty, &withTrack, &filled, &processed})
                handOff->close();
        },
        3);
    constexpr size_t kWriterThread = 2;
    {
        // The side threads start with the terminating signals held, so only this one handles them.
        const HeldSignals held;
        threads.start(stage(empty, withTrack, failures[0], [&](Chunk& chunk) {
            chunk.frames = streams.track.read(chunk.track(0), chunk.track(1), kChunkFrames);
            track.add(chunk, &Chunk::track);
            return chunk.frames > 0;
        }));
        threads.start(stage(withTrack, filled, failures[1], [&](Chunk& chunk) {
            if (streams.lead != nullptr)
                streams.lead->read(chunk.lead(0), chunk.lead(1), chunk.frames);
            lead.add(chunk, &Chunk::lead);
            return true;
        }));
        threads.start(stage(processed, empty, failures[2], [&](Chunk& chunk) {
            for (int ch = 0; ch < 2; ++ch)
                outputPeak = finitePeak(chunk.output(ch), chunk.frames, outputPeak);
            // A mono file is written from the left channel: count only what lands in the file.
            for (int ch = 0; ch < streams.output.channels(); ++ch)
                clipped += static_cast<int64_t>(samplesBeyondFullScale(chunk.output(ch), chunk.frames));
            streams.output.write(chunk.output(0), chunk.output(1), chunk.frames);
            return true;
        }));
    }

    while (Chunk* chunk = filled.pop()) {
        if (stopping)
            break;
        processChunk(*chunk, backend, stats, trace);
        stats.frames += static_cast<int64_t>(chunk->frames);
        processed.push(chunk);
        if (progress)
            progress(stats.frames);
    }
    // The writer may still be busy: closing `processed` lets it finish what it holds.
    processed.close();
    threads.join(kWriterThread);
    threads.stopAll();
    threads.joinAll();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);

    stats.trackPeak = track.peak;
    stats.trackNonFinite = streams.track.nonFiniteSamples();
    stats.leadPeak = lead.peak;
    stats.leadNonFinite = streams.lead != nullptr ? streams.lead->file().nonFiniteSamples() : 0;
    stats.outputPeak = outputPeak;
    stats.clippedSamples = clipped;
    return stats;
}

} // namespace hollowtap
