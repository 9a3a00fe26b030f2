// An in-memory IBStream, as a host uses to save and restore a plug-in's state.
#pragma once

#include <vector>

#include "pluginterfaces/base/ibstream.h"

namespace hollowtap::host {

class ByteStream final : public Steinberg::IBStream {
public:
    ByteStream() { FUNKNOWN_CTOR }
    explicit ByteStream(std::vector<char> bytes) : fBytes(std::move(bytes)) { FUNKNOWN_CTOR }
    virtual ~ByteStream() { FUNKNOWN_DTOR }

    const std::vector<char>& bytes() const noexcept { return fBytes; }
    void rewind() noexcept { fPosition = 0; }

    // Each read and write moves at most this many bytes (bytes per call), as the
    // API allows a stream to; 0 moves all that is asked for.
    Steinberg::int32 maxBytesPerCall = 0;

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                       Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    DECLARE_FUNKNOWN_METHODS

private:
    std::vector<char> fBytes;
    size_t fPosition = 0;
};

} // namespace hollowtap::host
