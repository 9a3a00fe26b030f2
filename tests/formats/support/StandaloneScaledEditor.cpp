// The JACK standalone on a JACK server of its own, its editor a top-level
// window on the display. The desktop's scale reaches it as a user's session
// gives it: DPF_SCALE_FACTOR in its environment, or Xft.dpi in the resources
// of the test's own display, which it sets for the standalone's lifetime.
#include "ScaledEditor.hpp"

#include "JackSession.hpp"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace hollowtap::formats {

namespace {

constexpr uint32_t kPeriod = 1024;
constexpr const char* kTitle = "Tavelin Hollowtap";
// Xft.dpi of a desktop at 100 %.
constexpr double kBaseDpi = 96.0;

class StandaloneScaledEditor final : public ScaledEditor {
public:
    explicit StandaloneScaledEditor(PrivateDisplay* xftDpiDisplay) : fXftDpiDisplay(xftDpiDisplay) {}

    ~StandaloneScaledEditor() override
    {
        if (fProgram)
            fProgram->stop(SIGINT, 10000);
        fProgram.reset();
        if (fXftDpiDisplay != nullptr)
            fXftDpiDisplay->setResources("");
    }

    bool open(double scale, std::string& error) override
    {
        fServer = JackServer::start(kPeriod, error);
        if (!fServer)
            return false;
        std::vector<std::string> env{fServer->environment()};
        if (fXftDpiDisplay != nullptr) {
            char resources[64];
            std::snprintf(resources, sizeof(resources), "Xft.dpi:\t%g\n", scale * kBaseDpi);
            if (!fXftDpiDisplay->setResources(resources)) {
                error = "cannot set the display's resources";
                return false;
            }
        } else {
            char value[32];
            std::snprintf(value, sizeof(value), "%g", scale);
            env.push_back(std::string("DPF_SCALE_FACTOR=") + value);
        }
        fProgram = std::make_unique<ChildProcess>(std::vector<std::string>{standaloneProgram()}, env, false);
        if (!fProgram->started()) {
            error = "the standalone did not start";
            return false;
        }
        return true;
    }

    void pump(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

    unsigned long window() override
    {
        if (fWindow == 0)
            fWindow = fProbe.topLevelNamed(kTitle);
        return fWindow;
    }

private:
    PrivateDisplay* const fXftDpiDisplay;
    std::unique_ptr<JackServer> fServer;
    std::unique_ptr<ChildProcess> fProgram;
    unsigned long fWindow = 0;
    WindowProbe fProbe;
};

} // namespace

std::unique_ptr<ScaledEditor> makeStandaloneEditor(PrivateDisplay* xftDpiDisplay)
{
    return std::make_unique<StandaloneScaledEditor>(xftDpiDisplay);
}

} // namespace hollowtap::formats
