#include "ByteStream.hpp"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace hollowtap::host {

IMPLEMENT_FUNKNOWN_METHODS(ByteStream, IBStream, IBStream::iid)

tresult PLUGIN_API ByteStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;
    if (maxBytesPerCall > 0)
        numBytes = std::min(numBytes, maxBytesPerCall);
    const size_t available = fPosition < fBytes.size() ? fBytes.size() - fPosition : 0;
    const size_t count = std::min(available, static_cast<size_t>(numBytes));
    if (count > 0)
        std::memcpy(buffer, fBytes.data() + fPosition, count);
    fPosition += count;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32>(count);
    return kResultOk;
}

tresult PLUGIN_API ByteStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;
    if (maxBytesPerCall > 0)
        numBytes = std::min(numBytes, maxBytesPerCall);
    const size_t end = fPosition + static_cast<size_t>(numBytes);
    if (end > fBytes.size())
        fBytes.resize(end);
    if (numBytes > 0)
        std::memcpy(fBytes.data() + fPosition, buffer, static_cast<size_t>(numBytes));
    fPosition = end;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API ByteStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<int64>(fPosition);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(fBytes.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    const int64 target = base + pos;
    if (target < 0)
        return kInvalidArgument;
    fPosition = static_cast<size_t>(target);
    if (result != nullptr)
        *result = target;
    return kResultOk;
}

tresult PLUGIN_API ByteStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = static_cast<int64>(fPosition);
    return kResultOk;
}

} // namespace hollowtap::host
