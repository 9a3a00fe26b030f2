#include "OutputFile.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "CliError.hpp"
#include "SignalCleanup.hpp"

namespace hollowtap {

namespace {

// The hidden name is ".NAME" + this + kRandomLetters random letters.
constexpr const char* kPartialSuffix = ".partial-";
constexpr size_t kRandomLetters = 6;

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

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

size_t longestName(const std::string& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// What a name resolves to: the file it reaches, or for a name that does not
// exist yet (or a link that leads nowhere) its folder and its last component.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    std::string name; // empty when the file exists

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && name == other.name;
    }
};

std::optional<FileIdentity> identityOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return FileIdentity{status.st_dev, status.st_ino, {}};
    if (::stat(folderOf(path).c_str(), &status) == 0)
        return FileIdentity{status.st_dev, status.st_ino, baseNameOf(path)};
    return std::nullopt;
}

std::optional<FileIdentity> standardOutputIdentity()
{
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, {}};
}

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

std::string shown(const NamedFile& file)
{
    return file.role + " " + quoted(file.path);
}

// Checks one output on its own and returns what it resolves to.
FileIdentity checkOutput(const NamedFile& output, bool force)
{
    const std::string& path = output.path;
    const std::string base = baseNameOf(path);
    if (base.empty() || base == "." || base == "..")
        throw CliError(shown(output) + " names a folder; give a file name");
    const std::string folder = folderOf(path);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw CliError("output folder " + quoted(folder) + " does not exist");
    if (base.size() > longestName(folder))
        throw CliError(shown(output) + ": the name is longer than the " +
                       std::to_string(longestName(folder)) + " bytes a file name may have");

    if (::lstat(path.c_str(), &status) == 0) {
        // A link that leads somewhere counts as what it leads to; the link itself is what gets replaced.
        if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            throw CliError(shown(output) + " is " + kindOf(status.st_mode) +
                           "; hollowtap replaces regular files only");
        if (!force)
            throw CliError(shown(output) + " already exists; pass --force to replace it");
    }
    return *identityOf(path);
}

bool moveWithoutReplacing(int folder, const std::string& from, const std::string& to)
{
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // File systems without RENAME_NOREPLACE: a hard link fails just as surely when the name is taken.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
        ::unlinkat(folder, from.c_str(), 0);
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
        return false;
    // Neither: the last look is as close to the move as it can be.
    struct stat status {};
    if (::fstatat(folder, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

// Letters for a temporary name, as mkstemp would choose them.
std::string randomLetters()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLetters] = {};
    // Without the kernel's randomness (a very old kernel), the clock differs enough between attempts.
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        const auto seed =
            static_cast<unsigned long>(::clock()) * 2654435761u ^ static_cast<unsigned long>(::getpid());
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (5 * i));
    }
    std::string letters;
    for (const unsigned char byte : bytes)
        letters += kLetters[byte % (sizeof kLetters - 1)];
    return letters;
}

bool sameFolder(const std::string& path, int folder)
{
    struct stat named {};
    struct stat opened {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(folder, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

} // namespace

void checkOutputs(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs, bool force)
{
    std::vector<std::pair<const NamedFile*, FileIdentity>> seen;
    for (const NamedFile& input : inputs)
        if (struct stat status{}; ::stat(input.path.c_str(), &status) == 0)
            seen.push_back({&input, FileIdentity{status.st_dev, status.st_ino, {}}});
    for (const NamedFile& output : outputs) {
        const FileIdentity identity = checkOutput(output, force);
        for (const auto& [other, otherIdentity] : seen)
            if (identity == otherIdentity)
                throw CliError(shown(output) + " is the same file as " + shown(*other) +
                               "; choose another name");
        seen.push_back({&output, identity});
    }
    if (const auto standardOutput = standardOutputIdentity())
        for (const auto& [other, otherIdentity] : seen)
            if (*standardOutput == otherIdentity)
                throw CliError("standard output goes to " + shown(*other) + "; send it to another file");
}

OutputFile::OutputFile(std::string finalPath, bool force)
    : fFinalPath(std::move(finalPath)), fFolderPath(folderOf(fFinalPath)), fName(baseNameOf(fFinalPath)),
      fForce(force)
{
    fFolder = ::open(fFolderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fFolder < 0)
        throw CliError("cannot open the output folder " + quoted(fFolderPath) + ": " + std::strerror(errno));
    // Beside the final file, so the move stays on one file system; short enough to be a valid name.
    const size_t room = longestName(fFolderPath) - std::strlen(kPartialSuffix) - kRandomLetters - 1;
    const std::string stem = "." + fName.substr(0, room) + kPartialSuffix;
    const HeldSignals held;
    for (int attempt = 0; attempt < 100 && fDescriptor < 0; ++attempt) {
        fTemporaryName = stem + randomLetters();
        // The mode a new file gets: 0666 less the umask.
        fDescriptor = ::openat(fFolder, fTemporaryName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fDescriptor < 0 && errno != EEXIST)
            break;
    }
    if (fDescriptor < 0) {
        const int error = errno;
        ::close(fFolder);
        throw CliError("cannot create a file beside " + quoted(fFinalPath) + ": " + std::strerror(error));
    }
    fSlot = trackPartialFile(fFolder, fTemporaryName);
}

OutputFile::~OutputFile()
{
    if (fDescriptor >= 0)
        ::close(fDescriptor);
    if (!fCommitted) {
        const HeldSignals held;
        ::unlinkat(fFolder, fTemporaryName.c_str(), 0);
        untrackPartialFile(fSlot);
    }
    ::close(fFolder);
}

void commitOutputs(const std::vector<OutputFile*>& files)
{
    const HeldSignals held;
    std::vector<OutputFile*> done;
    const auto fail = [&](const std::string& message) {
        std::string undone;
        for (OutputFile* file : done) {
            if (file->fForce) {
                recordWrittenFile(file->fFinalPath);
            } else if (::unlinkat(file->fFolder, file->fName.c_str(), 0) == 0) {
                undone += (undone.empty() ? "; removed again: " : ", ") + quoted(file->fFinalPath);
            }
        }
        throw CliError(message + undone);
    };
    for (OutputFile* file : files) {
        const int descriptor = file->fDescriptor;
        file->fDescriptor = -1;
        const char* name = file->fName.c_str();
        const char* temporary = file->fTemporaryName.c_str();
        struct stat status {};
        const bool replacing = file->fForce && ::fstatat(file->fFolder, name, &status, 0) == 0;
        if (replacing && !S_ISREG(status.st_mode)) {
            ::close(descriptor);
            fail("output " + quoted(file->fFinalPath) + " became " + kindOf(status.st_mode) +
                 " while rendering; hollowtap replaces regular files only");
        }
        // What is replaced keeps its permissions (a private file stays private).
        if (replacing)
            ::fchmod(descriptor, status.st_mode & 07777);
        // Network file systems may report a failed write only here.
        if (::close(descriptor) != 0)
            fail("cannot complete " + quoted(file->fFinalPath) + ": " + std::strerror(errno));
        if (!sameFolder(file->fFolderPath, file->fFolder))
            fail("the output folder " + quoted(file->fFolderPath) +
                 " was moved or replaced while rendering; nothing was written to " +
                 quoted(file->fFinalPath));
        const bool moved = file->fForce ? ::renameat(file->fFolder, temporary, file->fFolder, name) == 0
                                        : moveWithoutReplacing(file->fFolder, temporary, name);
        if (!moved && errno == EEXIST)
            fail("output " + quoted(file->fFinalPath) +
                 " appeared while rendering (another program made it); it is left as it is. Pass --force "
                 "to replace it");
        if (!moved)
            fail("cannot move the finished file to " + quoted(file->fFinalPath) + ": " +
                 std::strerror(errno));
        untrackPartialFile(file->fSlot);
        file->fCommitted = true;
        done.push_back(file);
    }
    for (OutputFile* file : files)
        recordWrittenFile(file->fFinalPath);
}

bool writeFully(int descriptor, const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(descriptor, bytes, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace hollowtap
