// CTimer on a replaced counter: exact frame lengths, the first-frame values, zero-tick frames.
#include "core/timer.h"
#include "platform/perf_counter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The time that FakeCounter reports, in ticks; it moves only when a test changes it, which makes
// frame lengths exact.
std::int64_t g_ticks = 0;
std::int64_t FakeCounter()
{
    return g_ticks;
}

// The parameter is the counter's frequency in ticks per second, so the same expectations are
// checked at coarse and fine resolutions.
class TimerTest : public ::testing::TestWithParam<std::int64_t>
{
protected:
    void SetUp() override
    {
        g_ticks = 1000;
        // This has to come before a test builds its CTimer, because construction already takes a
        // reading.
        SetPerformanceCounterSource(FakeCounter, GetParam());
    }
    void TearDown() override { SetPerformanceCounterSource(nullptr, 0); }

    // One measured frame of the given length in seconds.
    void Frame(CTimer& timer, double seconds)
    {
        timer.Start();
        // Adding 0.5 rounds to the nearest tick; plain truncation could lose one when the product
        // lands just below a whole number.
        g_ticks += static_cast<std::int64_t>(seconds * static_cast<double>(GetParam()) + 0.5);
        timer.Stop();
    }
};
} // namespace

TEST_P(TimerTest, BeforeTheFirstMeasurement)
{
    CTimer timer;
    EXPECT_EQ(timer.GetFPS(), 1000.0f);
    EXPECT_FLOAT_EQ(timer.GetFrameTime(), 0.001f);
}

TEST_P(TimerTest, FrameOfTwentyMillisecondsGivesFiftyFps)
{
    CTimer timer;
    Frame(timer, 0.02);
    EXPECT_FLOAT_EQ(timer.GetFPS(), 50.0f);
    EXPECT_FLOAT_EQ(timer.GetFrameTime(), 0.02f);
}

TEST_P(TimerTest, EachStopMeasuresOnlyItsOwnFrame)
{
    CTimer timer;
    Frame(timer, 0.01);
    EXPECT_FLOAT_EQ(timer.GetFPS(), 100.0f);
    // If these three seconds were counted, the next frame would last 3.04 s and give about 0.33
    // FPS, not 25.
    g_ticks += GetParam() * 3; // time between frames (message handling) is not counted
    Frame(timer, 0.04);
    EXPECT_FLOAT_EQ(timer.GetFPS(), 25.0f);
    EXPECT_FLOAT_EQ(timer.GetFrameTime(), 0.04f);
}

TEST_P(TimerTest, StopWithoutStartMeasuresFromConstruction)
{
    CTimer timer;
    // A quarter of a second after construction, for example 250 ticks at 1000 per second, gives 4
    // FPS.
    g_ticks += GetParam() / 4;
    timer.Stop();
    EXPECT_FLOAT_EQ(timer.GetFPS(), 4.0f);
}

TEST_P(TimerTest, ZeroTickFrameStaysFinite)
{
    CTimer timer;
    timer.Start();
    timer.Stop();
    EXPECT_TRUE(std::isfinite(timer.GetFPS()));
    // An empty frame counts as one tick, which avoids a division by zero: at 1000 ticks per second
    // it reads 1000 FPS.
    EXPECT_FLOAT_EQ(timer.GetFPS(), static_cast<float>(GetParam())); // one tick
    EXPECT_GT(timer.GetFrameTime(), 0.0f);
}

TEST_P(TimerTest, CounterGoingBackwardsStaysPositive)
{
    CTimer timer;
    timer.Start();
    g_ticks -= 10;
    timer.Stop();
    EXPECT_GT(timer.GetFPS(), 0.0f);
    EXPECT_TRUE(std::isfinite(timer.GetFPS()));
}

// Millisecond, the usual 10 MHz counter, and SDL's nanosecond counter.
INSTANTIATE_TEST_SUITE_P(Frequencies, TimerTest, ::testing::Values(1000, 10000000, 1000000000));

// Without the fixture no fake counter is installed, so Start and Stop may well read the same or
// neighbouring ticks.
TEST(TimerSystemCounter, MeasuresAPositiveFrame)
{
    CTimer timer;
    timer.Start();
    timer.Stop();
    EXPECT_GT(timer.GetFPS(), 0.0f);
    EXPECT_TRUE(std::isfinite(timer.GetFPS()));
    std::int64_t f = 0;
    EXPECT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_GT(f, 0);
}
