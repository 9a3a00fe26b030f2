#include "OutputFile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "CliError.hpp"

namespace hollowtap {

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

void checkOutputPath(const std::string& finalPath, const std::vector<std::string>& inputs, bool force)
{
    const std::string shown = "\"" + finalPath + "\"";
    if (finalPath.empty() || finalPath.back() == '/')
        throw CliError("output " + shown + " names a folder; give a file name");

    struct stat output {};
    if (::stat(finalPath.c_str(), &output) == 0) {
        for (const std::string& input : inputs) {
            struct stat other {};
            if (::stat(input.c_str(), &other) == 0 && sameFile(output, other))
                throw CliError("output " + shown + " is the input \"" + input +
                               "\"; choose another output file");
        }
        if (S_ISDIR(output.st_mode))
            throw CliError("output " + shown + " is a folder; give a file name");
        if (!force)
            throw CliError("output " + shown + " already exists; pass --force to replace it");
    }

    const std::string folder = folderOf(finalPath);
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        throw CliError("output folder \"" + folder + "\" does not exist");
}

OutputFile::OutputFile(const std::string& finalPath, const std::vector<std::string>& inputs, bool force)
    : fFinalPath(finalPath)
{
    checkOutputPath(finalPath, inputs, force);

    // Beside the final file, so the rename stays on one file system.
    std::string pattern = folderOf(finalPath) + "/." + baseNameOf(finalPath) + ".partial-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw CliError("cannot create a file beside \"" + finalPath + "\": " + std::strerror(errno));
    // mkstemp makes the file private; give it the permissions a new file would get.
    ::fchmod(fd, 0666 & ~currentUmask());
    ::close(fd);
    fTemporaryPath = pattern;
}

OutputFile::~OutputFile()
{
    if (!fCommitted && !fTemporaryPath.empty())
        ::unlink(fTemporaryPath.c_str());
}

void OutputFile::commit()
{
    if (::rename(fTemporaryPath.c_str(), fFinalPath.c_str()) != 0)
        throw CliError("cannot move the finished file to \"" + fFinalPath + "\": " + std::strerror(errno));
    fCommitted = true;
}

} // namespace hollowtap
