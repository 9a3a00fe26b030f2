#include "RunTool.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace clitest {

namespace {

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

ToolResult runTool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment)
{
    // Captured outside the folder, so the folder holds only what the tool made.
    ScratchFolder capture;
    // Only read by sanitizer builds: third-party caches that live until exit.
    std::string command =
        "cd " + shellQuoted(folder.string()) + " && exec env " +
        shellQuoted("LSAN_OPTIONS=suppressions=" HOLLOWTAP_LSAN_SUPPRESSIONS ":print_suppressions=0");
    for (const std::string& entry : environment)
        command += " " + shellQuoted(entry);
    command += " " + shellQuoted(HOLLOWTAP_EXECUTABLE);
    for (const std::string& arg : args)
        command += " " + shellQuoted(arg);
    command += " >" + shellQuoted(capture / "out") + " 2>" + shellQuoted(capture / "err") + " </dev/null";

    const int raw = std::system(command.c_str());
    ToolResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = slurp(capture.path() / "out");
    result.err = slurp(capture.path() / "err");
    return result;
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "hollowtap-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    fPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fPath))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace clitest
