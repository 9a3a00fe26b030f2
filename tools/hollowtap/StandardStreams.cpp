#include "StandardStreams.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CliError.hpp"
#include "LibraryMessages.hpp"
#include "OutputFile.hpp"

namespace hollowtap {

void writeStandardOutput(const std::string& text)
{
    if (!writeFully(STDOUT_FILENO, text.data(), text.size()))
        throw CliError(std::string("cannot write to standard output: ") + std::strerror(errno));
}

void tellUser(const std::string& kind, const std::string& text)
{
    // What the libraries said came first.
    passOnLibraryMessages();
    const std::string line = "hollowtap: " + kind + ": " + text + "\n";
    writeFully(userErrorDescriptor(), line.data(), line.size());
}

} // namespace hollowtap
