// The editor window: DPF's UI, holding the editor state and drawing it.
#include "DistrhoUI.hpp"

#include "EditorModel.hpp"
#include "PanelFrame.hpp"
#include "WholeWindowPainting.hpp"

START_NAMESPACE_DISTRHO

using tavelin::EditorModel;

class TavelinUI : public UI {
public:
    TavelinUI()
        : UI(tavelin::kEditorWidth, tavelin::kEditorHeight, false), fHostCalls(*this), fModel(fHostCalls),
          fFrame(*this)
    {
        loadSharedResources();
        const double scale = getScaleFactor();
        // The minimum size is given in unscaled units and multiplied by the host's scale factor,
        // then truncated to uint; at scale 1.5 the minimum width becomes 1.5 times
        // kEditorMinWidth.
        setGeometryConstraints(static_cast<uint>(tavelin::kEditorMinWidth * scale),
                               static_cast<uint>(tavelin::kEditorMinHeight * scale), true, false, false);
        tavelin::setPaintsWholeWindow(*this, true);
    }

protected:
    bool onMouse(const MouseEvent& ev) override
    {
        const tavelin::CanvasPoint p = toCanvas(ev.pos.getX(), ev.pos.getY());
        // A press passes its button and canvas position to the model, while every release goes to
        // mouseRelease with no button or position.
        return ev.press ? fModel.mousePress(ev.button, p.x, p.y) : fModel.mouseRelease();
    }

    bool onMotion(const MotionEvent& ev) override
    {
        const tavelin::CanvasPoint p = toCanvas(ev.pos.getX(), ev.pos.getY());
        return fModel.motion(p.x, p.y);
    }

    bool onScroll(const ScrollEvent& ev) override
    {
        const tavelin::CanvasPoint p = toCanvas(ev.pos.getX(), ev.pos.getY());
        return fModel.scroll(p.x, p.y, static_cast<float>(ev.delta.getY()));
    }

    void onNanoDisplay() override
    {
        // Each frame is drawn from the model's current values, knobs, hover index and program
        // index, at the widget's present size.
        fFrame.draw({fModel.values(), fModel.knobs(), fModel.hoverIndex(), fModel.programIndex()}, getWidth(),
                    getHeight());
    }

    void parameterChanged(uint32_t index, float value) override { fModel.parameterChanged(index, value); }

    void programLoaded(uint32_t index) override { fModel.programLoaded(index); }

private:
    tavelin::CanvasPoint toCanvas(double x, double y)
    {
        // Positions are mapped against the window's current size, so the mapping follows resizes.
        return tavelin::windowToCanvas(x, y, getWindow().getWidth(), getWindow().getHeight());
    }

    // The model's three calls, straight to DPF.
    class HostCalls final : public tavelin::EditorHost {
    public:
        // The reference is to the enclosing UI, which owns this object, so it stays valid for this
        // object's whole life.
        explicit HostCalls(UI& ui) noexcept : fUI(ui) {}
        void editParameter(uint32_t index, bool started) override { fUI.editParameter(index, started); }
        void setParameterValue(uint32_t index, float value) override { fUI.setParameterValue(index, value); }
        void repaint() override { fUI.repaint(); }

    private:
        UI& fUI;
    };

    // Declaration order matters: fHostCalls is built before fModel, which is handed it in the
    // constructor's initializer list.
    HostCalls fHostCalls;
    EditorModel fModel;
    PanelFrame fFrame;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TavelinUI)
};

UI* createUI()
{
    return new TavelinUI();
}

END_NAMESPACE_DISTRHO
