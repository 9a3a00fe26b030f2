#include "RewindableFifo.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hollowtap {

namespace {

// libsndfile goes back only to the very start; this is plenty.
constexpr sf_count_t kKeptBytes = 64 * 1024;
// A writer that has sent only part of the start gets this long to send the rest.
constexpr int kPeekAttempts = 200;
constexpr useconds_t kPeekPause = 10000;

RewindableFifo& fifoOf(void* user)
{
    return *static_cast<RewindableFifo*>(user);
}

} // namespace

std::string peekFifo(int fifo, size_t size)
{
    int copy[2];
    if (::pipe2(copy, O_CLOEXEC) != 0)
        return {};
    std::string bytes;
    for (int attempt = 0; attempt < kPeekAttempts; ++attempt) {
        // tee copies what the FIFO holds without taking it; it waits until something is there.
        const ssize_t copied = ::tee(fifo, copy[1], size, 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)
            break;
        bytes.resize(static_cast<size_t>(copied));
        if (::read(copy[0], bytes.data(), bytes.size()) != copied || bytes.size() >= size)
            break;
        ::usleep(kPeekPause);
    }
    ::close(copy[0]);
    ::close(copy[1]);
    return bytes;
}

bool isFlacStream(const std::string& bytes) noexcept
{
    return bytes.compare(0, 4, "fLaC") == 0;
}

bool isRf64Stream(const std::string& bytes) noexcept
{
    return bytes.compare(0, 4, "RF64") == 0;
}

SF_VIRTUAL_IO RewindableFifo::io()
{
    SF_VIRTUAL_IO io{};
    // The length is unknown: the stream ends where the FIFO does.
    io.get_filelen = [](void*) -> sf_count_t { return SF_COUNT_MAX; };
    io.seek = [](sf_count_t offset, int whence, void* user) { return fifoOf(user).seek(offset, whence); };
    io.read = [](void* data, sf_count_t count, void* user) { return fifoOf(user).read(data, count); };
    io.write = nullptr;
    io.tell = [](void* user) { return fifoOf(user).fPosition; };
    return io;
}

sf_count_t RewindableFifo::take(char* data, sf_count_t count)
{
    ssize_t got;
    do
        got = ::read(fFifo, data, static_cast<size_t>(count));
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        if (fReadError == 0)
            fReadError = errno;
        return 0;
    }
    if (fConsumed + got <= kKeptBytes)
        fStart.insert(fStart.end(), data, data + got);
    fConsumed += got;
    return got;
}

sf_count_t RewindableFifo::read(void* data, sf_count_t count)
{
    auto* bytes = static_cast<char*>(data);
    sf_count_t done = 0;
    const auto kept = static_cast<sf_count_t>(fStart.size());
    if (fPosition < kept) {
        done = std::min(count, kept - fPosition);
        std::memcpy(bytes, fStart.data() + fPosition, static_cast<size_t>(done));
        fPosition += done;
    }
    while (done < count && fPosition == fConsumed) {
        const sf_count_t got = take(bytes + done, count - done);
        if (got == 0)
            break;
        done += got;
        fPosition = fConsumed;
    }
    return done;
}

sf_count_t RewindableFifo::seek(sf_count_t offset, int whence)
{
    const sf_count_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? fPosition + offset : -1;
    if (target < 0)
        return -1;
    // Back into the kept start, or to where the stream stands.
    if (target <= static_cast<sf_count_t>(fStart.size()) || target == fConsumed) {
        fPosition = target;
        return target;
    }
    if (target < fConsumed)
        return -1;
    // Forward: read what lies in between.
    char skipped[4096];
    while (fConsumed < target)
        if (take(skipped, std::min<sf_count_t>(sizeof skipped, target - fConsumed)) == 0)
            return -1;
    fPosition = fConsumed;
    return fPosition;
}

} // namespace hollowtap
