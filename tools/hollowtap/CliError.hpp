// The one way a command fails: a one-line message for the user and an exit
// status. Thrown anywhere below main(), printed once there.
#pragma once

#include <stdexcept>
#include <string>

namespace hollowtap {

// A terminating signal ends the process by that signal instead, which the
// shell reports as 128 + its number (SignalCleanup.hpp).
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1, // the command failed: bad input, unreadable or unwritable files
    kExitUsage = 2,   // the command line itself is wrong
};

class CliError : public std::runtime_error {
public:
    explicit CliError(const std::string& message, int status = kExitFailure)
        : std::runtime_error(message), fStatus(status)
    {
    }
    int status() const noexcept { return fStatus; }

private:
    int fStatus;
};

inline CliError usageError(const std::string& message)
{
    return CliError(message, kExitUsage);
}

} // namespace hollowtap
