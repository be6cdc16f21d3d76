// CControllerGraph<T>: the update rules (end test before the write, LOOP writes the value at 0,
// RANDOM draws up to the end, STOP writes nothing), states, speed, ownership and the log lines.
#include "anim/controller_graph.h"
#include "anim/curve_graph_bezier.h"
#include "anim/curve_graph_linear.h"
#include "anim/curve_graph_slerp.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"
#include "support/log_text.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Whole-second values are 150, 110, 70, 230, 190 and 150 for times 0 to 5, which the tests below
// use as expected numbers. The caller owns the returned graph until it hands it to a controller,
// which deletes it.
CCurveGraphLinear<float>* NewSpeedCurve()
{
    auto* g = new CCurveGraphLinear<float>;
    g->AddKey(0.0f, 150.0f);
    g->AddKey(2.0f, 70.0f);
    g->AddKey(3.0f, 230.0f);
    g->AddKey(5.0f, 150.0f);
    return g;
}

// Counts its destructions, so tests can see the controller delete its graph.
class CCountedGraph : public CCurveGraphLinear<float>
{
public:
    // Keeps a reference, so the counter must outlive the graph and with it the controller that
    // deletes the graph.
    explicit CCountedGraph(int& aDeaths) : deaths(aDeaths) {}
    ~CCountedGraph() override { ++deaths; }
    int& deaths;
};

// Lies outside the 70 to 230 range of the speed curve, so finding it unchanged in the target
// proves that no write took place.
constexpr float kUnwritten = -999.0f;
} // namespace

TEST(ControllerGraph, LoopWritesTheValueAtTimeZeroAfterTheEnd)
{
    float out = kUnwritten;
    CControllerGraph<float> c(&out, NewSpeedCurve(), "speed");
    // The fifth update lands exactly on 5 and still plays the last key, because only a time past
    // the end loops. The sixth gives 150 again, this time from the key at 0.
    const float expected[] = {110, 70, 230, 190, 150, 150, 110};
    for (float e : expected)
    {
        c.Update(1.0f);
        EXPECT_FLOAT_EQ(out, e) << "local time " << c.GetLocalTime();
    }
    // The sixth update reset the clock to 0 (overshoot dropped); the seventh advanced it to 1.
    EXPECT_FLOAT_EQ(c.GetLocalTime(), 1.0f);
    EXPECT_EQ(c.GetState(), CController::ACTIVE);
    EXPECT_STREQ(c.GetTypeName(), "CControllerGraph");
    EXPECT_EQ(c.GetTarget(), &out);
}

TEST(ControllerGraph, StopFinishesWithoutWriting)
{
    float out = kUnwritten;
    CControllerGraph<float> c(&out, NewSpeedCurve(), "speed");
    c.SetEndMode(CController::STOP);
    for (int i = 0; i < 5; ++i)
        c.Update(1.0f);
    // Time 5 is the end but not past it, so this value is still written. The sentinel is then put
    // back to show that the next update, which would reach 6, leaves the target alone.
    EXPECT_FLOAT_EQ(out, 150.0f);
    out = kUnwritten;
    c.Update(1.0f);
    EXPECT_EQ(c.GetState(), CController::FINISHED);
    EXPECT_EQ(out, kUnwritten);
    const float frozen = c.GetLocalTime();
    c.Update(1.0f);
    c.Update(1.0f);
    EXPECT_EQ(out, kUnwritten);
    EXPECT_EQ(c.GetLocalTime(), frozen);
    // Resetting makes a finished controller play again from 0: one update of 1 reads 110, the
    // value at time 1.
    c.Reset(true);
    c.Update(1.0f);
    EXPECT_FLOAT_EQ(out, 110.0f);
}

TEST(ControllerGraph, RandomJumpsToADrawnTimeUpToTheEnd)
{
    // A separate copy of the curve, because each controller deletes its own graph at the end of
    // the loop body.
    const CCurveGraphLinear<float>* reference = NewSpeedCurve();
    for (unsigned seed : {1u, 7u, 12345u})
    {
        // Seeding twice lets the test see the number the controller will draw. Nothing else may
        // call rand between the second srand and the sixth update, or the expected time no longer
        // matches.
        std::srand(seed);
        const int r = std::rand() & 0x7FFF;
        std::srand(seed);
        float out = kUnwritten;
        CControllerGraph<float> c(&out, NewSpeedCurve(), "speed");
        c.SetEndMode(CController::RANDOM);
        for (int i = 0; i < 6; ++i)
            c.Update(1.0f);
        // The masked draw is at most 32767, so the fraction stays below 1 and the time below 5.
        // The update that jumps also writes the value at the new time.
        const float t = 5.0f * (static_cast<float>(r) / 32768.0f);
        EXPECT_FLOAT_EQ(c.GetLocalTime(), t) << "seed " << seed;
        EXPECT_FLOAT_EQ(out, reference->Evaluate(t)) << "seed " << seed;
    }
    delete reference;
}

TEST(ControllerGraph, UnknownEndModeRunsTheClockOn)
{
    float out = kUnwritten;
    CControllerGraph<float> c(&out, NewSpeedCurve(), "speed");
    c.SetEndMode(99);
    for (int i = 0; i < 7; ++i)
        c.Update(1.0f);
    // Seven updates go past the end at 5 with no wrap and no stop, and the graph holds its last
    // key's value, 150.
    EXPECT_FLOAT_EQ(c.GetLocalTime(), 7.0f);
    EXPECT_FLOAT_EQ(out, 150.0f);
}

TEST(ControllerGraph, SleepingCountsFrameTimeAndWritesNothing)
{
    float out = kUnwritten;
    CControllerGraph<float> c(&out, NewSpeedCurve(), "speed");
    c.SetSpeed(2.0f);
    c.SetState(CController::SLEEPING);
    for (int i = 0; i < 3; ++i)
        c.Update(1.0f);
    EXPECT_FLOAT_EQ(c.GetLocalTime(), 3.0f); // speed ignored
    EXPECT_EQ(out, kUnwritten);
    // Back to normal speed before waking, so that one update moves the clock from 3 to 4. At speed
    // 2 it would reach 5 and read 150 instead of 190.
    c.SetSpeed(1.0f);
    c.SetState(CController::ACTIVE);
    c.Update(1.0f);
    EXPECT_FLOAT_EQ(out, 190.0f); // the value at 4
}

TEST(ControllerGraph, WaitingAndMissingPartsAreNoOps)
{
    float out = kUnwritten;
    CControllerGraph<float> waiting(&out, NewSpeedCurve(), "w");
    waiting.SetState(CController::WAITING);
    waiting.Update(1.0f);
    EXPECT_EQ(out, kUnwritten);
    // Unlike a sleeping controller, a waiting one does not even count time. A missing target or
    // graph likewise leaves the clock at 0.
    EXPECT_EQ(waiting.GetLocalTime(), 0.0f);

    CControllerGraph<float> noTarget(nullptr, NewSpeedCurve(), "t");
    noTarget.Update(1.0f);
    EXPECT_EQ(noTarget.GetLocalTime(), 0.0f);

    CControllerGraph<float> noGraph(&out, nullptr, "g");
    noGraph.Update(1.0f);
    EXPECT_EQ(noGraph.GetLocalTime(), 0.0f);
    EXPECT_EQ(out, kUnwritten);
}

TEST(ControllerGraph, SpeedScalesAndNegativeSpeedHoldsTheFirstKey)
{
    const struct
    {
        float speed;
        int updates;
        float time, value;
    } rows[] = {
        {0.5f, 2, 1.0f, 110.0f},  // half the advance
        {0.0f, 3, 0.0f, 150.0f},  // frozen, still writing
        {-1.0f, 4, -4.0f, 150.0f} // backwards: never past the end; the first key below it
    };
    for (const auto& r : rows)
    {
        float out = kUnwritten;
        CControllerGraph<float> c(&out, NewSpeedCurve(), "speed");
        c.SetSpeed(r.speed);
        for (int i = 0; i < r.updates; ++i)
            c.Update(1.0f);
        EXPECT_FLOAT_EQ(c.GetLocalTime(), r.time) << "speed " << r.speed;
        EXPECT_FLOAT_EQ(out, r.value) << "speed " << r.speed;
        EXPECT_EQ(c.GetState(), CController::ACTIVE);
    }
}

TEST(ControllerGraph, GraphWithoutKeysLoopsAndWritesZero)
{
    float out = kUnwritten;
    CControllerGraph<float> c(&out, new CCurveGraphLinear<float>, "empty");
    c.Update(0.5f);
    // With no keys, the advance of 0.5 already counts as past the end, so the loop puts the clock
    // back to 0 and writes the empty graph's value, 0.
    EXPECT_EQ(out, 0.0f);
    EXPECT_EQ(c.GetLocalTime(), 0.0f);
}

TEST(ControllerGraph, VectorAndRotationTargetsGetAllComponents)
{
    vec colour(-1, -1, -1);
    auto* bezier = new CCurveGraphBezier3<vec>;
    bezier->AddKey(0, vec(1, 0, 0));
    bezier->AddKey(5, vec(0, 0, 1));
    // Added after the key at 5 although it comes earlier in time, so the check at 2.5 also needs
    // the graph to order its keys.
    bezier->AddKey(2.5f, vec(0, 1, 0));
    CControllerGraph<vec> cc(&colour, bezier, "color");
    cc.Update(2.5f);
    EXPECT_VEC_NEAR(colour, vec(0, 1, 0), kFloatTolerance);
    cc.Update(2.6f); // past 5: restart from red
    EXPECT_VEC_NEAR(colour, vec(1, 0, 0), 0.0f);

    // Declared before the rotation controller, which logs when it is created and destroyed, so
    // that the directory outlives it.
    TempDir dir;
    vec4 rotation(-1, -1, -1, -1);
    auto* slerp = new CCurveGraphSlerp;
    slerp->AddKey(0, vec4(0, 0, 0, 1));
    slerp->AddKey(1, vec4(0, 0, 1, 0));
    CControllerGraph<vec4> rc(&rotation, slerp, "rot");
    rc.Update(0.5f);
    // Halfway between no turn and a half turn about z is a quarter turn, whose z and w are both
    // sin 45 degrees, about 0.7071.
    EXPECT_QUAT_NEAR(rotation, vec4(0, 0, 0.7071068f, 0.7071068f), kFloatTolerance);
    EXPECT_EQ(rc.GetGraph(), slerp);
}

TEST(ControllerGraph, DestructionDeletesTheGraph)
{
    int deaths = 0;
    {
        float out = 0;
        CControllerGraph<float> c(&out, new CCountedGraph(deaths), "g");
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(ControllerGraph, OnlyTheRotationVariantAnnouncesItself)
{
    // The inner block ends the controllers' lives before the log is read; otherwise the
    // destruction line would not be there yet.
    TempDir dir;
    {
        float f = 0;
        vec v;
        vec4 q;
        CControllerGraph<float> a(&f, nullptr, "f_cntrl");
        CControllerGraph<vec> b(&v, nullptr, "v_cntrl");
        CControllerGraph<vec4> c(&q, nullptr, "q_cntrl");
    }
    const std::string log = ReadLog(dir);
    EXPECT_NE(log.find("<#> Creating Controller - q_cntrl (CControllerGraph) <>\n"
                       "<#> Destroying Controller - q_cntrl (CControllerGraph) <>\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("f_cntrl"), std::string::npos);
    EXPECT_EQ(log.find("v_cntrl"), std::string::npos);
}
