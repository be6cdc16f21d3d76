// The first-swap report: the launch time from the variable or from /proc/self/stat.
#include "platform/startup_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace
{
// Values above this are taken as a launch time in nanoseconds since 1970 (later than 2001).
constexpr long long kEarliestLaunchNs = 1000000000LL * 1000000000LL;

double NowMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The process start in milliseconds of the boot-time clock; negative when /proc cannot tell.
double ProcessStartMs()
{
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f)
        return -1.0;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // Field 22 (starttime, in clock ticks since boot); the name in field 2 may hold spaces, so
    // counting starts after its closing parenthesis (field 3 follows it).
    const char* p = std::strrchr(text, ')');
    if (!p)
        return -1.0;
    int field = 2;
    while (*p && field < 22)
        if (*p++ == ' ')
            ++field;
    const long ticks = sysconf(_SC_CLK_TCK);
    if (field != 22 || ticks <= 0)
        return -1.0;
    return std::strtod(p, nullptr) * 1e3 / static_cast<double>(ticks);
}
} // namespace

double MillisecondsSinceStart(const char* value)
{
    const long long launch = value ? std::strtoll(value, nullptr, 10) : 0;
    if (launch > kEarliestLaunchNs)
        return NowMs(CLOCK_REALTIME) - static_cast<double>(launch) / 1e6;
    const double start = ProcessStartMs();
    return start < 0.0 ? -1.0 : NowMs(CLOCK_BOOTTIME) - start;
}

void NoteBufferSwap()
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    const char* value = std::getenv(kStartupReportVariable);
    if (!value)
        return;
    std::fprintf(stderr, "startup: first swap after %.1f ms\n", MillisecondsSinceStart(value));
}
