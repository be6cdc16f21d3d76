// Frame timing on the platform's performance counter.
#include "core/timer.h"

#include "platform/perf_counter.h"

CTimer::CTimer()
{
    QueryPerformanceFrequency(&frequency);
    if (frequency <= 0)
        frequency = 1;
    secondsPerTick = static_cast<float>(1.0 / static_cast<double>(frequency));
    QueryPerformanceCounter(&startCount);
}

void CTimer::Start()
{
    QueryPerformanceCounter(&startCount);
}

void CTimer::Stop()
{
    QueryPerformanceCounter(&endCount);
    std::int64_t ticks = endCount - startCount;
    // Zero (or, after a counter replacement, negative) ticks would make the rate infinite or negative.
    if (ticks < 1)
        ticks = 1;
    const float seconds =
        static_cast<float>(static_cast<double>(ticks) * static_cast<double>(secondsPerTick));
    fps = 1.0f / seconds;
}
