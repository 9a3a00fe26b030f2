#include "StaticLayer.hpp"

#include "PanelText.hpp"

#include <cstring>

namespace tavelin {

bool helpLineFollowsMeters(const float* values, int32_t hoverIndex) noexcept
{
    // The fallback warns while sidechainSilent() holds: with the sidechain as
    // source, the detector's meter alone decides.
    return ownHelpText(hoverIndex) == nullptr && values[kSource] < 0.5f;
}

bool StaticLayerKey::operator==(const StaticLayerKey& other) const noexcept
{
    return width == other.width && height == other.height &&
           std::memcmp(controlBits, other.controlBits, sizeof(controlBits)) == 0 &&
           programIndex == other.programIndex && helpText == other.helpText;
}

StaticLayerKey staticLayerKey(const PanelState& state, uint32_t width, uint32_t height) noexcept
{
    StaticLayerKey key{};
    key.width = width;
    key.height = height;
    std::memcpy(key.controlBits, state.values, sizeof(key.controlBits));
    key.programIndex = state.programIndex;
    key.helpText = helpLineFollowsMeters(state.values, state.hoverIndex)
                       ? nullptr
                       : helpText(state.values, state.hoverIndex);
    return key;
}

bool StaticLayerTracker::needsDrawing(const StaticLayerKey& key) noexcept
{
    if (fValid && key == fDrawn)
        return false;
    fDrawn = key;
    fValid = true;
    return true;
}

} // namespace tavelin
