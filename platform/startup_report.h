// The start-up figure for benchmarks: with the environment variable ANIM_STARTUP_REPORT set, the
// first buffer swap of the process prints how long after the process start it returned. Called by
// SwapBuffers; nothing happens without the variable. No SDL needed.
#pragma once

// The variable's name. Its value is the launch time in nanoseconds of the realtime clock (what
// `date +%s%N` prints just before the program starts); any other value measures from the process
// start the kernel recorded, which it keeps in 10 ms steps only.
constexpr const char* kStartupReportVariable = "ANIM_STARTUP_REPORT";

// Called after every swap; on the first one with the variable set, prints one line to stderr:
// "startup: first swap after <ms> ms".
void NoteBufferSwap();

// Milliseconds from the start named by value (as above) to now; negative when it cannot be told.
double MillisecondsSinceStart(const char* value);
