// CPU time of this process, of one of its threads and of the X server, read
// before and after a stretch of wall time; and the OpenGL renderer's name.
#pragma once

#include <pthread.h>

#include <string>

namespace hollowtap::bench {

struct CpuSample {
    double processSeconds = 0;  // every thread of this process, llvmpipe's included
    double threadSeconds = 0;   // the thread given to sample()
    double xServerSeconds = -1; // -1 when the X server is not found
    long minorFaults = 0;       // this process
    double wallSeconds = 0;
};

// The X server of DISPLAY: its pid from the lock file of a local display.
// Returns -1 when it cannot be found (a remote display, no lock file).
int xServerPid();

CpuSample sampleCpu(pthread_t thread, int xPid);

// What OpenGL draws with on DISPLAY ("llvmpipe (LLVM 15.0.6, 256 bits)").
std::string glRenderer();

} // namespace hollowtap::bench
