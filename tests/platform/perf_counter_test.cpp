// The high-resolution counter: a replaced source and the system counter again.
#include "platform/perf_counter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
std::int64_t g_fake = 0;
std::int64_t Fake()
{
    return g_fake;
}
} // namespace

TEST(PlatformCounter, SourceCanBeReplacedAndRestored)
{
    std::int64_t f = 0, c = 0;
    g_fake = 42;
    SetPerformanceCounterSource(Fake, 1000);
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    ASSERT_TRUE(QueryPerformanceCounter(&c));
    EXPECT_EQ(f, 1000);
    EXPECT_EQ(c, 42);
    SetPerformanceCounterSource(Fake, 0); // no frequency: refused, system counter again
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_GT(f, 1000);
    SetPerformanceCounterSource(nullptr, 0);
    std::int64_t a = 0, b = 0;
    QueryPerformanceCounter(&a);
    QueryPerformanceCounter(&b);
    EXPECT_GE(b, a);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}
