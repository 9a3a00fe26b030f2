// An output file that appears whole or not at all: written under a temporary
// name beside its final path and renamed over it only once complete.
#pragma once

#include <string>
#include <vector>

namespace hollowtap {

class OutputFile {
public:
    // Creates the temporary file. Throws CliError when OUT names one of the
    // inputs, a folder, a missing folder's entry, or an existing file without force.
    OutputFile(const std::string& finalPath, const std::vector<std::string>& inputs, bool force);
    // Removes the temporary file unless commit() ran.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& temporaryPath() const noexcept { return fTemporaryPath; }
    const std::string& finalPath() const noexcept { return fFinalPath; }

    // Renames the temporary file to the final path. Throws CliError on failure.
    void commit();

private:
    std::string fFinalPath;
    std::string fTemporaryPath;
    bool fCommitted = false;
};

// The same checks without creating anything, for several outputs before any work.
void checkOutputPath(const std::string& finalPath, const std::vector<std::string>& inputs, bool force);

} // namespace hollowtap
