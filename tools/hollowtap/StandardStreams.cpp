#include "StandardStreams.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CliError.hpp"
#include "OutputFile.hpp"

namespace hollowtap {

void writeStandardOutput(const std::string& text)
{
    if (!writeFully(STDOUT_FILENO, text.data(), text.size()))
        throw CliError(std::string("cannot write to standard output: ") + std::strerror(errno));
}

void tellUser(const std::string& kind, const std::string& text)
{
    const std::string line = "hollowtap: " + kind + ": " + text + "\n";
    writeFully(STDERR_FILENO, line.data(), line.size());
}

} // namespace hollowtap
