// How many frames an input says it holds, where that can be believed. A cut
// file's header promises more than libsndfile then reports (it quietly
// shortens the count to what the file still holds), so for uncompressed
// containers the header's own data size is read. Through a FIFO only a
// length that the header states is taken: for other containers libsndfile's
// count is a placeholder (Ogg) or garbage (Wave64).
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>

namespace hollowtap {

// `path` names a regular file when `regularFile`, which may then be read again
// for what libsndfile does not expose (a Wave64 header). None when the input
// does not say, or says "unknown" (a streaming writer's 0 or all ones).
std::optional<int64_t> statedFrames(SNDFILE* file, const SF_INFO& info, const std::string& path,
                                    bool regularFile);

// Bytes per sample of an uncompressed encoding; 0 for compressed ones.
int bytesPerSample(int format) noexcept;

} // namespace hollowtap
