// Feeds a file's bytes into a FIFO in two parts, so a test can hold the tool
// in the middle of reading its input: signal it there, or change its output
// folder under it, then let it go on.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace clitest {

class FifoFeeder {
public:
    // Makes the FIFO at fifoPath and starts writing the first `firstPart` bytes
    // of `bytes` as soon as a reader opens it.
    FifoFeeder(const std::string& fifoPath, std::vector<char> bytes, size_t firstPart);
    // Stops feeding and closes the FIFO.
    ~FifoFeeder();
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

    // Writes the rest and closes the FIFO, so the reader sees the end.
    void finish();

private:
    void feed();

    std::string fPath;
    std::vector<char> fBytes;
    size_t fFirstPart;
    std::atomic<bool> fFinish{false}, fStop{false};
    std::thread fThread;
};

// The whole content of a file.
std::vector<char> fileBytes(const std::string& path);

} // namespace clitest
