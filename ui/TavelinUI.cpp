#include "DistrhoUI.hpp"

START_NAMESPACE_DISTRHO

class TavelinUI : public UI {
public:
    TavelinUI()
        : UI(900, 650, false)
    {
    }

protected:
    void parameterChanged(uint32_t, float) override {}
    void programLoaded(uint32_t) override {}

    void onNanoDisplay() override
    {
        beginPath();
        rect(0, 0, getWidth(), getHeight());
        fillColor(Color(11, 18, 27));
        fill();
    }

private:
    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TavelinUI)
};

UI* createUI()
{
    return new TavelinUI();
}

END_NAMESPACE_DISTRHO
