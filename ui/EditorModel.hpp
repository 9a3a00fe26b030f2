// The editor's state and everything it does with it that needs no window:
// pointer gestures in canvas units, and the host's notifications. Drawing
// reads this state; changes leave through EditorHost.
#pragma once

#include "EditorLayout.hpp"
#include "ParameterTable.hpp"

#include <cstdint>

namespace tavelin {

// The three calls the editor makes into DPF.
class EditorHost {
public:
    // Opens (true) or closes (false) the host's edit gesture on a parameter.
    virtual void editParameter(uint32_t index, bool started) = 0;
    // A new plain value, inside the parameter's range.
    virtual void setParameterValue(uint32_t index, float value) = 0;
    // Marks the whole panel for drawing at the next display pass.
    virtual void repaint() = 0;

protected:
    ~EditorHost() = default;
};

// DPF's number for the primary button, and the one that resets a knob.
constexpr uint32_t kDragButton = 1;
constexpr uint32_t kResetButton = 3;

class EditorModel {
public:
    explicit EditorModel(EditorHost& host) noexcept;

    // Pointer events, positions in canvas units. Each returns true when it
    // used the event.
    bool mousePress(uint32_t button, float x, float y) noexcept;
    bool mouseRelease() noexcept;
    bool motion(float x, float y) noexcept;
    bool scroll(float x, float y, float deltaY) noexcept;

    // Notifications from the host; values are stored as they come.
    void parameterChanged(uint32_t index, float value) noexcept;
    void programLoaded(uint32_t index) noexcept;

    // One complete edit gesture: begin, store the clamped value, send it,
    // repaint, end. Runs in full even when the value does not change.
    void commitParameter(int32_t index, float value) noexcept;

    const float* values() const noexcept { return fValues; }
    const KnobPlacement* knobs() const noexcept { return fKnobs; }
    int32_t dragIndex() const noexcept { return fDragIndex; }
    int32_t hoverIndex() const noexcept { return fHoverIndex; }
    int32_t programIndex() const noexcept { return fProgramIndex; }

private:
    bool pressInButtonRow(float x, float y) noexcept;
    void stepProgram() noexcept;
    void endDrag() noexcept;
    int32_t hoverAt(float x, float y) const noexcept;

    EditorHost& fHost;
    float fValues[kParameterCount]; // every parameter, plain values by index
    int32_t fDragIndex = -1;        // knob being dragged, -1 for none
    int32_t fHoverIndex = -1;       // knob (or the monitor switch) under the pointer
    float fDragStartY = 0.0f;       // canvas y of the press that began the drag
    float fDragStartPos = 0.0f;     // knob position at that press, unclamped
    int32_t fProgramIndex = 0;      // program named by the program button
    KnobPlacement fKnobs[kKnobCount];
};

} // namespace tavelin
