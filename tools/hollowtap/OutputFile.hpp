// Output files that appear whole or not at all: written under a hidden
// temporary name beside their final name and moved there only once every
// output of the run is complete. The folder is held open from the start, so
// the hidden file is removed from it even when the folder is moved meanwhile.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hollowtap {

// A file the run reads or writes, with what the command line calls it.
struct NamedFile {
    std::string path;
    std::string role; // e.g. "-o", "--plot", "the track file"
};

// Checks before any work: every output names a regular file or a new one in an
// existing folder, none exists unless force, and no two of the outputs, the
// inputs and standard output (when it is a regular file) are the same file,
// however they are spelt. Throws CliError naming the first problem.
void checkOutputs(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs, bool force);

class OutputFile {
public:
    // Creates the hidden temporary file; the signal handler removes it until
    // commit. Throws CliError when the folder or the file cannot be opened.
    OutputFile(std::string finalPath, bool force);
    // Removes the temporary file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Open for writing and seeking until commit.
    int descriptor() const noexcept { return fDescriptor; }
    const std::string& finalPath() const noexcept { return fFinalPath; }

private:
    friend void commitOutputs(const std::vector<OutputFile*>& files);

    std::string fFinalPath;
    std::string fFolderPath;
    std::string fName;          // the final name within the folder
    std::string fTemporaryName; // within the folder
    bool fForce;
    int fFolder = -1; // the folder, open as it was when the render began
    int fDescriptor = -1;
    int fSlot = -1; // in the signal handler's list
    bool fCommitted = false;
};

// Moves every file to its final name. Without force a file that appeared there
// meanwhile is left alone and the run fails; files this call already created
// are then removed again. A file replaced with force passes its permissions on.
// Fails when a folder was moved or replaced since its file was opened, as the
// name given would not lead to what was written. Throws CliError; records what
// was written.
void commitOutputs(const std::vector<OutputFile*>& files);

// Writes all of `size` bytes; on failure returns false with errno set. Safe
// in a signal handler.
bool writeFully(int descriptor, const void* data, size_t size) noexcept;

} // namespace hollowtap
