#include "FifoFeeder.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace clitest {

FifoFeeder::FifoFeeder(const std::string& fifoPath, std::vector<char> bytes, size_t firstPart)
    : fPath(fifoPath), fBytes(std::move(bytes)), fFirstPart(firstPart)
{
    if (::mkfifo(fPath.c_str(), 0666) != 0)
        throw std::runtime_error("cannot make the FIFO " + fPath);
    // A reader that dies must not take the test with it.
    ::signal(SIGPIPE, SIG_IGN);
    fThread = std::thread([this] { feed(); });
}

FifoFeeder::~FifoFeeder()
{
    fStop = true;
    fThread.join();
}

void FifoFeeder::finish()
{
    fFinish = true;
    fThread.join();
    fThread = std::thread([] {});
}

void FifoFeeder::feed()
{
    // Non-blocking throughout, so a reader that never comes or stops reading cannot hang the test.
    int fifo = -1;
    while (fifo < 0 && !fStop) {
        fifo = ::open(fPath.c_str(), O_WRONLY | O_NONBLOCK);
        if (fifo < 0)
            ::usleep(5000);
    }
    size_t written = 0;
    while (!fStop && fifo >= 0) {
        const size_t limit = fFinish ? fBytes.size() : fFirstPart;
        if (written >= limit) {
            if (fFinish)
                break;
            ::usleep(5000);
            continue;
        }
        pollfd ready{fifo, POLLOUT, 0};
        if (::poll(&ready, 1, 20) <= 0)
            continue;
        const ssize_t wrote = ::write(fifo, fBytes.data() + written, limit - written);
        if (wrote < 0 && errno != EAGAIN)
            break;
        written += wrote > 0 ? static_cast<size_t>(wrote) : 0;
    }
    if (fifo >= 0)
        ::close(fifo);
}

std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace clitest
