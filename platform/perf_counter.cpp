// The high-resolution counter on SDL2 (monotonic clock), replaceable for tests.
#include "platform/perf_counter.h"

#include <SDL.h>

namespace
{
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
    *count = s.counter ? s.counter() : static_cast<std::int64_t>(SDL_GetPerformanceCounter());
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency)
{
    if (!frequency)
        return false;
    const Source& s = GetSource();
    *frequency = s.counter ? s.frequency : static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
    return true;
}

void SetPerformanceCounterSource(std::int64_t (*counter)(), std::int64_t frequency)
{
    Source& s = GetSource();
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
