// The reference: a scene rendered straight through the project's VST3 host,
// set up as a DAW session is before playback starts.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "AudioFiles.hpp"

namespace clitest {

struct HostRenderResult {
    Audio output;                    // stereo
    float largestReductionDb = 0.0f; // the reduction meter's largest reading
};

// track and lead: mono or stereo at the same rate; the lead may be empty (silent sidechain).
// program: factory program index; values: (parameter index, plain value) in order.
HostRenderResult renderWithHost(const Audio& track, const Audio& lead, std::optional<int> program,
                                const std::vector<std::pair<unsigned, double>>& values,
                                int blockFrames = 512);

} // namespace clitest
