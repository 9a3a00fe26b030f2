#include "EditorModel.hpp"

#include "FactoryPrograms.hpp"
#include "KnobMapping.hpp"

namespace tavelin {
namespace {

// NaN lands on 0.
float limitPosition(float position) noexcept
{
    return position > 0.0f ? (position < 1.0f ? position : 1.0f) : 0.0f;
}

} // namespace

EditorModel::EditorModel(EditorHost& host) noexcept : fHost(host)
{
    for (uint32_t i = 0; i < kParameterCount; ++i)
        fValues[i] = kParameterTable[i].def;
    for (int row = 0; row < kKnobCount; ++row)
        fKnobs[row] = kKnobLayout[row];
}

void EditorModel::commitParameter(int32_t index, float value) noexcept
{
    const uint32_t i = static_cast<uint32_t>(index);
    fHost.editParameter(i, true);
    const float v = clampToRange(index, value);
    fValues[i] = v;
    fHost.setParameterValue(i, v);
    fHost.repaint();
    fHost.editParameter(i, false);
}

bool EditorModel::mousePress(uint32_t button, float x, float y) noexcept
{
    if (button == kDragButton && inButtonRow(y))
        return pressInButtonRow(x, y);

    const int32_t p = knobAt(fKnobs, x, y);
    if (p < 0)
        return false;
    if (button == kDragButton) {
        // A press without the release of the last one must not leave the
        // host's gesture open.
        endDrag();
        fDragIndex = p;
        fDragStartY = y;
        fDragStartPos = valueToPosition(p, fValues[p]);
        fHost.editParameter(static_cast<uint32_t>(p), true);
        return true;
    }
    if (button == kResetButton) {
        commitParameter(p, kParameterTable[p].def);
        return true;
    }
    return false;
}

bool EditorModel::pressInButtonRow(float x, float y) noexcept
{
    const int row = buttonAt(x, y);
    if (row < 0)
        return true;
    const int32_t index = kButtonLayout[row].index;
    if (index == kProgramButton) {
        stepProgram();
    } else if (index == kMonitor) {
        const int32_t t = static_cast<int32_t>(fValues[kMonitor]);
        commitParameter(kMonitor, static_cast<float>((t + 1) % 3));
    } else {
        commitParameter(index, 1.0f - fValues[index]);
    }
    return true;
}

void EditorModel::stepProgram() noexcept
{
    fProgramIndex = (fProgramIndex + 1) % static_cast<int32_t>(kProgramCount);
    const FactoryProgram& program = kFactoryPrograms[fProgramIndex];
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        commitParameter(static_cast<int32_t>(i), program.values[i]);
}

void EditorModel::endDrag() noexcept
{
    if (fDragIndex < 0)
        return;
    fHost.editParameter(static_cast<uint32_t>(fDragIndex), false);
    fDragIndex = -1;
}

bool EditorModel::mouseRelease() noexcept
{
    if (fDragIndex < 0)
        return false;
    endDrag();
    return true;
}

int32_t EditorModel::hoverAt(float x, float y) const noexcept
{
    const int32_t knob = knobAt(fKnobs, x, y);
    if (knob >= 0)
        return knob;
    // The monitor switch explains its three modes in the help line.
    const int row = buttonAt(x, y);
    return row >= 0 && kButtonLayout[row].index == kMonitor ? static_cast<int32_t>(kMonitor) : -1;
}

bool EditorModel::motion(float x, float y) noexcept
{
    if (fDragIndex >= 0) {
        const int32_t p = fDragIndex;
        const float position = limitPosition((fDragStartY - y) / kDragTravel + fDragStartPos);
        const float v = clampToRange(p, positionToValue(p, position));
        fValues[p] = v;
        fHost.setParameterValue(static_cast<uint32_t>(p), v);
        fHost.repaint();
        return true;
    }
    const int32_t h = hoverAt(x, y);
    if (h != fHoverIndex) {
        fHoverIndex = h;
        fHost.repaint();
    }
    return false;
}

bool EditorModel::scroll(float x, float y, float deltaY) noexcept
{
    const int32_t p = knobAt(fKnobs, x, y);
    if (p < 0)
        return false;
    const float position = limitPosition(valueToPosition(p, fValues[p]) + deltaY * kWheelStep);
    commitParameter(p, positionToValue(p, position));
    return true;
}

void EditorModel::parameterChanged(uint32_t index, float value) noexcept
{
    if (index >= kParameterCount)
        return;
    fValues[index] = value;
    fHost.repaint();
}

void EditorModel::programLoaded(uint32_t index) noexcept
{
    if (index >= kProgramCount)
        return;
    fProgramIndex = static_cast<int32_t>(index);
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        fValues[i] = kFactoryPrograms[index].values[i];
    fHost.repaint();
}

} // namespace tavelin
