// What a plug-in prints to standard error while the object lives: a DPF
// assertion printed on the audio thread shows up here.
#pragma once

#include <string>

namespace hollowtap::formats {

class CapturedStderr {
public:
    CapturedStderr();
    ~CapturedStderr();
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // Everything printed so far; standard error stays captured.
    std::string text() const;

private:
    int fSaved = -1;
    int fFile = -1;
};

} // namespace hollowtap::formats
