// An X server of the test's own (Xvfb on a free display number), large enough
// for an editor at twice its size, so that a test may set the server's
// resources (Xft.dpi) and take pixels without another test's windows in the
// way. While it runs, DISPLAY names it.
#pragma once

#include <memory>
#include <string>

namespace hollowtap::formats {

class PrivateDisplay {
public:
    // Null and error filled when Xvfb is missing or does not come up.
    static std::unique_ptr<PrivateDisplay> start(int width, int height, std::string& error);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", as DISPLAY takes it.
    const std::string& name() const noexcept { return fName; }

    // Replaces the server's resource database (the root window's
    // RESOURCE_MANAGER, what xrdb loads), for instance "Xft.dpi:\t192\n";
    // an empty text removes it.
    bool setResources(const std::string& resources);

private:
    PrivateDisplay() = default;
    int fPid = -1;
    std::string fName;
    std::string fPreviousDisplay; // DISPLAY before, restored at the end
    bool fHadDisplay = false;
};

} // namespace hollowtap::formats
