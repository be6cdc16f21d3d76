// The processor the calling thread runs on, for code that keeps per-core state warm: glibc reads
// it from the thread's restartable-sequence area, so asking costs about a memory load.
#pragma once

#include <sched.h>

// The processor's number, or -1 where the system cannot tell.
inline int CurrentCpu()
{
    return sched_getcpu();
}
