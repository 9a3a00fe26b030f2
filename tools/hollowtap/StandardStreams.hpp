// What the tool prints. Standard output carries the result (summary, JSON,
// listings): losing it is a failure. Standard error carries notes for people.
#pragma once

#include <string>

namespace hollowtap {

// Writes all of `text` to standard output, in a single write(2) where the
// system takes it whole: renders that append their JSON lines to one file
// (`>> report.jsonl`) at the same moment never mix their lines. Throws
// CliError with the system's reason when it cannot (a full disk, /dev/full,
// a closed pipe when SIGPIPE is ignored; otherwise SIGPIPE ends the process).
void writeStandardOutput(const std::string& text);

// One line on standard error: "hollowtap: <kind>: <text>". Failures are ignored.
void tellUser(const std::string& kind, const std::string& text);

} // namespace hollowtap
