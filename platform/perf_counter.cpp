// The high-resolution counter: the monotonic clock in nanoseconds, replaceable for tests. No SDL.
#include "platform/perf_counter.h"

#include <ctime>

namespace
{
const std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast comes before the multiplication so that the product is computed in 64 bits even
    // where time_t is narrower.
    return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

// Both query functions choose by counter alone, so ticks and ticks per second stay on one scale:
// with a null counter, frequency is ignored.
struct Source
{
    std::int64_t (*counter)() = nullptr; // null: the system counter
    std::int64_t frequency = 0;
};

Source& GetSource()
{
    static Source source;
    return source;
}
} // namespace

bool QueryPerformanceCounter(std::int64_t* count)
{
    if (!count)
        return false;
    const Source& s = GetSource();
    *count = s.counter ? s.counter() : MonotonicNanoseconds();
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency)
{
    if (!frequency)
        return false;
    const Source& s = GetSource();
    *frequency = s.counter ? s.frequency : kNanosecondsPerSecond;
    return true;
}

void SetPerformanceCounterSource(std::int64_t (*counter)(), std::int64_t frequency)
{
    Source& s = GetSource();
    // A counter with a frequency of zero or less is refused as a pair and the system clock comes
    // back, so a caller may divide by the frequency.
    if (counter && frequency > 0)
    {
        s.counter = counter;
        s.frequency = frequency;
    }
    else
    {
        s.counter = nullptr;
        s.frequency = 0;
    }
}
