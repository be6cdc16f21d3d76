// CControllerPath: travel at velocity x speed, the end test after the write (LOOP, RANDOM, STOP),
// sleeping and waiting, directions, ownership of the path and the log lines.
#include "anim/controller_path.h"
#include "anim/curve_path_catmull_rom.h"
#include "anim/curve_path_linear.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"
#include "support/log_text.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace
{
CCurvePathLinear* NewLine()
{
    auto* p = new CCurvePathLinear;
    p->AddNode(vec(0, 0, 0));
    p->AddNode(vec(10, 0, 0));
    return p;
}

// Counts its destructions, so tests can see the controller delete its path.
class CCountedPath : public CCurvePathLinear
{
public:
    explicit CCountedPath(int& aDeaths) : deaths(aDeaths) {}
    ~CCountedPath() override { ++deaths; }
    int& deaths;
};

const vec kUnwritten(-1, -1, -1);
} // namespace

class ControllerPath : public ::testing::Test
{
protected:
    TempDir dir; // the controller logs its creation and destruction
};

TEST_F(ControllerPath, LoopRestartsAfterTheOutOfRangeUpdate)
{
    vec pos = kUnwritten, dir3 = kUnwritten;
    CControllerPath c("walker", NewLine(), &pos, &dir3);
    c.GetVelocity() = 5.0f;
    const struct
    {
        float x, travelled;
        vec direction;
    } rows[] = {
        {2.5f, 2.5f, vec(10, 0, 0)},
        {5.0f, 5.0f, vec(10, 0, 0)},
        {7.5f, 7.5f, vec(10, 0, 0)},
        {10.0f, 10.0f, vec(10, 0, 0)},
        {0.0f, 0.0f, vec(10, 0, 0)}, // 12.5 is off the path: node 0, the
                                     // last direction kept, restart
        {2.5f, 2.5f, vec(10, 0, 0)},
    };
    for (const auto& r : rows)
    {
        c.Update(0.5f);
        SCOPED_TRACE(r.travelled);
        EXPECT_VEC_NEAR(pos, vec(r.x, 0, 0), kFloatTolerance);
        EXPECT_VEC_NEAR(dir3, r.direction, kFloatTolerance);
        EXPECT_FLOAT_EQ(c.GetTravelled(), r.travelled);
    }
    EXPECT_FLOAT_EQ(c.GetLocalTime(), 0.5f);
    EXPECT_EQ(c.GetState(), CController::ACTIVE);
    EXPECT_STREQ(c.GetTypeName(), "CControllerLinearPath");
}

TEST_F(ControllerPath, StopFinishesAtNodeZero)
{
    vec pos = kUnwritten;
    CControllerPath c("walker", NewLine(), &pos, nullptr);
    c.GetVelocity() = 5.0f;
    c.SetEndMode(CController::STOP);
    for (int i = 0; i < 5; ++i)
        c.Update(0.5f);
    EXPECT_EQ(c.GetState(), CController::FINISHED);
    EXPECT_VEC_NEAR(pos, vec(0, 0, 0), 0.0f);
    pos = kUnwritten;
    c.Update(0.5f);
    c.Update(0.5f);
    EXPECT_VEC_NEAR(pos, kUnwritten, 0.0f);
    EXPECT_FLOAT_EQ(c.GetTravelled(), 12.5f);
}

TEST_F(ControllerPath, RandomJumpsWithinAHundredSeconds)
{
    for (unsigned seed : {3u, 99u})
    {
        std::srand(seed);
        const int r = std::rand() & 0x7FFF;
        std::srand(seed);
        vec pos = kUnwritten;
        CControllerPath c("walker", NewLine(), &pos, nullptr);
        c.GetVelocity() = 0.1f;
        c.SetEndMode(CController::RANDOM);
        c.Update(101.0f); // 10.1 units: off the end
        const float t = 100.0f * (static_cast<float>(r) / 32768.0f);
        EXPECT_FLOAT_EQ(c.GetLocalTime(), t) << seed;
        EXPECT_FLOAT_EQ(c.GetTravelled(), t * 0.1f) << seed;
        EXPECT_VEC_NEAR(pos, vec(0, 0, 0), 0.0f); // this update still wrote the fallback
    }
}

TEST_F(ControllerPath, SpeedScalesTheStepAndSleepingOnlyCountsTime)
{
    vec pos = kUnwritten;
    CControllerPath c("walker", NewLine(), &pos, nullptr);
    c.GetVelocity() = 5.0f;
    c.SetSpeed(2.0f);
    c.Update(0.5f);
    EXPECT_FLOAT_EQ(c.GetTravelled(), 5.0f);
    EXPECT_FLOAT_EQ(c.GetLocalTime(), 1.0f);
    EXPECT_VEC_NEAR(pos, vec(5, 0, 0), kFloatTolerance);

    pos = kUnwritten;
    c.SetState(CController::SLEEPING);
    c.Update(0.5f);
    EXPECT_FLOAT_EQ(c.GetLocalTime(), 1.5f);
    EXPECT_FLOAT_EQ(c.GetTravelled(), 5.0f);
    EXPECT_VEC_NEAR(pos, kUnwritten, 0.0f);

    c.SetState(CController::WAITING);
    c.Update(0.5f);
    EXPECT_FLOAT_EQ(c.GetLocalTime(), 1.5f);
    EXPECT_VEC_NEAR(pos, kUnwritten, 0.0f);
}

TEST_F(ControllerPath, VelocityChangesAndNegativeVelocityLeaveAtNodeZero)
{
    vec pos = kUnwritten;
    CControllerPath c("walker", NewLine(), &pos, nullptr);
    c.GetVelocity() = 4.0f;
    c.Update(1.0f);
    c.GetVelocity() = 0.0f; // holds the point still
    c.Update(1.0f);
    EXPECT_VEC_NEAR(pos, vec(4, 0, 0), kFloatTolerance);
    c.GetVelocity() = -3.0f;
    c.Update(1.0f);
    EXPECT_VEC_NEAR(pos, vec(1, 0, 0), kFloatTolerance);
    c.Update(1.0f); // -2: off the path at the start
    EXPECT_FLOAT_EQ(c.GetTravelled(), 0.0f);
    EXPECT_VEC_NEAR(pos, vec(0, 0, 0), 0.0f);
}

TEST_F(ControllerPath, MissingPathOrTargetDoesNothing)
{
    vec pos = kUnwritten;
    CControllerPath bare("bare");
    bare.Update(1.0f);
    EXPECT_EQ(bare.GetLocalTime(), 0.0f);
    EXPECT_EQ(bare.GetPath(), nullptr);

    CControllerPath noTarget("nt", NewLine(), nullptr, nullptr);
    noTarget.Update(1.0f);
    EXPECT_EQ(noTarget.GetLocalTime(), 0.0f);

    bare.SetPath(NewLine());
    bare.SetTargets(&pos, nullptr);
    bare.Update(1.0f);
    EXPECT_VEC_NEAR(pos, vec(1, 0, 0), kFloatTolerance);
}

// Regression: the character's path is not closed, and at the jump back to its start the path gives
// the direction (0, 0, 0); written into the target it made the character's rotation zero (the
// model vanished) for one frame per lap.
TEST_F(ControllerPath, RegressionZeroDirectionAtTheJumpBackKeepsTheLastDirection)
{
    auto* spline = new CCurvePathCatmullRom;
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f})
        spline->AddNode(vec(x, 0, x * x));
    vec pos, dir3;
    CControllerPath c("lap", spline, &pos, &dir3);
    c.GetVelocity() = 5.0f; // about five laps in the 200 updates
    vec last;
    for (int i = 0; i < 200; ++i)
    {
        c.Update(0.05f);
        SCOPED_TRACE(i);
        ASSERT_GT(dir3.Length(), 0.0f) << "a zero direction reached the target";
        if (c.GetTravelled() == 0.0f) // the lap ended in this update: the last direction stays
            EXPECT_VEC_NEAR(dir3, last, 0.0f);
        last = dir3;
    }
    // Several laps went by, and the end mode STOP keeps the last direction as well.
    c.SetEndMode(CController::STOP);
    while (c.GetState() != CController::FINISHED)
        c.Update(0.05f);
    EXPECT_GT(dir3.Length(), 0.0f);
    EXPECT_VEC_NEAR(pos, vec(0, 0, 0), 0.0f);
}

TEST_F(ControllerPath, SplineDirectionIsTheTangent)
{
    auto* spline = new CCurvePathCatmullRom;
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f})
        spline->AddNode(vec(x, 0, 0));
    vec pos, dir3;
    CControllerPath c("spline", spline, &pos, &dir3);
    c.Update(1.5f);
    EXPECT_VEC_NEAR(pos, vec(1.5f, 0, 0), kFloatTolerance);
    EXPECT_VEC_NEAR(dir3, vec(1, 0, 0), kFloatTolerance);
}

TEST_F(ControllerPath, OwnsItsPathAndAnnouncesItself)
{
    int deaths = 0;
    {
        vec pos;
        CControllerPath c("path1_skinned", new CCountedPath(deaths), &pos, nullptr);
        c.SetPath(new CCountedPath(deaths)); // the first one goes
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
    const std::string log = ReadLog(dir);
    EXPECT_NE(log.find("<#> Creating Controller - path1_skinned (CControllerLinearPath) <>\n"
                       "<#> Destroying Controller - path1_skinned (CControllerLinearPath) <>\n"),
              std::string::npos)
        << log;
}
