// FLAC through a FIFO. libsndfile opens a FLAC stream by going back to its
// first byte once it has recognised it, which a FIFO cannot do, so it loses
// sync. Read through this, the first bytes stay at hand for that one step
// back, and the rest of the stream passes straight through.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace hollowtap {

// The first `size` bytes of the FIFO open as `fifo`, left in it for whoever
// reads it next; fewer when the stream is shorter. Waits for a writer's bytes.
std::string peekFifo(int fifo, size_t size);

// Whether a stream beginning with these bytes is FLAC, which needs a RewindableFifo.
bool isFlacStream(const std::string& bytes) noexcept;
// Whether they begin RF64, which libsndfile reads from a FIFO from the wrong
// byte (noise, without an error), and which a FIFO cannot carry.
bool isRf64Stream(const std::string& bytes) noexcept;

class RewindableFifo {
public:
    // Reads from `fifo`, which the caller keeps open for as long as this lives.
    explicit RewindableFifo(int fifo) : fFifo(fifo) {}

    // For sf_open_virtual with this object as its user data.
    static SF_VIRTUAL_IO io();
    // errno of the first read that failed, 0 if none did.
    int readError() const noexcept { return fReadError; }

private:
    sf_count_t read(void* data, sf_count_t count);
    sf_count_t seek(sf_count_t offset, int whence);
    // Takes up to `count` bytes from the FIFO, keeping them while the start is kept.
    sf_count_t take(char* data, sf_count_t count);

    int fFifo;
    std::vector<char> fStart; // the stream's first bytes, while it is no longer than kKeptBytes
    sf_count_t fConsumed = 0; // bytes taken from the FIFO
    sf_count_t fPosition = 0; // where libsndfile reads next: within fStart, or fConsumed
    int fReadError = 0;
};

} // namespace hollowtap
