// Runs the hollowtap executable in a scratch folder and captures what it says.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace clitest {

struct ToolResult {
    int status = -1; // exit status
    std::string out; // standard output
    std::string err; // standard error
};

// environment: extra "NAME=value" entries.
ToolResult runTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {});

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return fPath; }
    std::string operator/(const std::string& name) const { return (fPath / name).string(); }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path fPath;
};

} // namespace clitest
