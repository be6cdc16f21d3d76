// The high-resolution counter (ticks and ticks per second) used by the frame timer. Tests replace the
// source to measure frames of an exact length.
#pragma once

#include <cstdint>

// Current tick count; always succeeds.
bool QueryPerformanceCounter(std::int64_t* count);
// Ticks per second (> 0); always succeeds.
bool QueryPerformanceFrequency(std::int64_t* frequency);

// Replaces the counter: counter() gives the ticks, frequency the ticks per second (> 0). Passing a
// null counter restores the system counter. For tests only; not thread-safe.
void SetPerformanceCounterSource(std::int64_t (*counter)(), std::int64_t frequency);
