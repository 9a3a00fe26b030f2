// Debian's VST3 SDK archives come from a newer toolchain than bookworm's g++ 12
// and glibc 2.36: they reference two symbols that only glibc 2.38 and the
// libstdc++ of GCC 14 define. These weak stand-ins are compiled into every
// program that links the host (as objects, so the linker meets them before the
// SDK archives); a newer runtime's own definitions win.
#include <cstdarg>
#include <cstdio>
#include <exception>

extern "C" __attribute__((weak)) int __isoc23_sscanf(const char* text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int converted = std::vsscanf(text, format, args);
    va_end(args);
    return converted;
}

extern "C" __attribute__((weak, noreturn)) void __cxa_call_terminate(void*) noexcept
{
    std::terminate();
}
