// The format an output is written in: the container its extension names,
// with the track's own encoding where that container holds it.
#pragma once

#include <string>

#include "AudioFormat.hpp"

namespace hollowtap {

struct OutputChoice {
    AudioFormat format;
    std::string description; // e.g. "WAV, Signed 24 bit PCM", "MP3"
    std::string note;        // why the track's encoding was not kept; empty when it was or cannot be
};

// Whether the extension of `path` names a format hollowtap writes.
bool isWritableAudioName(const std::string& path);
// Every such extension, e.g. ".wav, .aif, .aiff, ...".
std::string writableExtensions();

// Lossless containers keep the track's PCM or float encoding when they hold
// it, else take 24-bit PCM; lossy ones use their codec. Tries the encoder on
// a few silent frames first, so a sample rate it refuses fails here, before
// any work. Throws CliError then, or for an extension that is not writable.
OutputChoice chooseOutputFormat(const std::string& outputPath, const AudioFormat& track);

} // namespace hollowtap
