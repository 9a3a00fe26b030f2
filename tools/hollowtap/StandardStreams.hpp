// What the tool prints. Standard output carries the result (summary, JSON,
// listings): losing it is a failure. Standard error carries notes for people.
#pragma once

#include <string>

namespace hollowtap {

// Writes all of `text` to standard output. Throws CliError with the system's
// reason when it cannot (a full disk, a closed pipe, /dev/full).
void writeStandardOutput(const std::string& text);

// One line on standard error: "hollowtap: <kind>: <text>". Failures are ignored.
void tellUser(const std::string& kind, const std::string& text);

} // namespace hollowtap
