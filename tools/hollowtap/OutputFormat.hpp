// The format an output is written in: the container its extension names,
// with the track's own encoding where that container holds it, and what the
// container's size fields allow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "AudioFormat.hpp"

namespace hollowtap {

// Past this many bytes of data a container whose sizes are 32 bits wide
// (WAV, AIFF) is refused by the writer rather than let its header wrap.
struct SizeLimit {
    int64_t dataBytes;
    std::string refusal; // the whole error message
};

struct OutputChoice {
    AudioFormat format;
    std::string label;       // the container as the user knows it: "WAV", "RF64", "Ogg Vorbis"
    std::string description; // e.g. "WAV, Signed 24 bit PCM", "MP3"
    std::string note;        // why the track's encoding was not kept, or why RF64; empty when neither
    // A `.wav` whose size is not known in advance is written as RF64 that
    // libsndfile turns into plain WAV at the end if it stays below 4 GiB.
    bool rf64MayEndAsWav = false;
    std::optional<SizeLimit> sizeLimit;
    bool holdsNoFrames = true; // whether a file of 0 frames in it is one readers open
};

// Whether the extension of `path` names a format hollowtap writes.
bool isWritableAudioName(const std::string& path);
// Every such extension, e.g. ".wav, .aif, .aiff, ...".
std::string writableExtensions();

// Lossless containers keep the track's PCM or float encoding when they hold
// it, else take 24-bit PCM; lossy ones use their codec. `trackFrames` is the
// track's length where it is known (what reading it will give), from which a `.wav` too large for WAV's
// 32-bit sizes becomes RF64 and such an `.aif`/`.aiff` is refused. Tries the
// encoder on a few silent frames first, so a sample rate it refuses fails
// here, before any work. Throws CliError then, or for an extension that is
// not writable.
OutputChoice chooseOutputFormat(const std::string& outputPath, const AudioFormat& track,
                                std::optional<int64_t> trackFrames);

// "WAV, Signed 24 bit PCM", or for a lossy codec only its label ("MP3").
std::string outputDescription(const OutputChoice& choice);

// The note for a `.wav` written as RF64 because it outgrew WAV.
std::string rf64Note(const std::string& outputPath);

} // namespace hollowtap
