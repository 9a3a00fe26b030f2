#include "Interrupt.hpp"

#include <csignal>

namespace hollowtap {

namespace {
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int)
{
    gInterrupted = 1;
}
} // namespace

void installInterruptHandler() noexcept
{
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interruptRequested() noexcept
{
    return gInterrupted != 0;
}

} // namespace hollowtap
