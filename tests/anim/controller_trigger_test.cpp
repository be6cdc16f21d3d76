// CControllerTrigger: firing at the trigger time, LOOP restarts from 0, other modes fire once,
// speed, disabled, the states it ignores, and the log lines.
#include "anim/controller_trigger.h"
#include "support/temp_dir.h"
#include "support/log_text.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Its count only ever grows, so a test detects a firing by comparing the count before and after an
// update.
class CFireCounter : public CTriggerFnc
{
public:
    void Fire() override { ++fired; }
    int fired = 0;
};

// The updates (1-based) on which the action fired, over n updates of dt.
std::vector<int> FiringUpdates(CControllerTrigger& t, CFireCounter& action, int n, float dt)
{
    std::vector<int> at;
    for (int i = 1; i <= n; ++i)
    {
        // Compares counts around a single update, so an update is listed once however often the
        // action ran in it. Numbering restarts at 1 on each call, whatever the trigger's clock
        // already holds.
        const int before = action.fired;
        t.Update(dt);
        if (action.fired != before)
            at.push_back(i);
    }
    return at;
}
} // namespace

class ControllerTrigger : public ::testing::Test
{
protected:
    TempDir dir; // triggers log their creation and destruction
    // A trigger keeps only a pointer to this; as a fixture member it outlives the triggers made in
    // the test bodies.
    CFireCounter action;
};

TEST_F(ControllerTrigger, FiringScheduleTable)
{
    // Each row runs 12 updates of 0.3. At speed 1 the clock reads 0.3, 0.6, 0.9, 1.2, so a trigger
    // time of 1 is reached on update 4; at speed 2 it gains 0.6 per update and gets there on
    // update 2. The last two rows show that WAITING and SLEEPING do not hold a trigger back.
    const struct
    {
        float time, speed;
        int endMode, state;
        std::vector<int> fired;
    } rows[] = {
        {1.0f, 1.0f, CController::LOOP, CController::ACTIVE, {4, 8, 12}},
        {1.0f, 1.0f, CController::STOP, CController::ACTIVE, {4}},
        {1.0f, 1.0f, CController::RANDOM, CController::ACTIVE, {4}},
        {0.0f, 1.0f, CController::LOOP, CController::ACTIVE, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {1.0f, 2.0f, CController::LOOP, CController::ACTIVE, {2, 4, 6, 8, 10, 12}},
        {1.0f, 1.0f, CController::LOOP, CController::WAITING, {4, 8, 12}},
        {1.0f, 1.0f, CController::LOOP, CController::SLEEPING, {4, 8, 12}},
    };
    for (const auto& r : rows)
    {
        CFireCounter counter;
        CControllerTrigger t("t", r.time, &counter, false);
        t.SetSpeed(r.speed);
        t.SetEndMode(r.endMode);
        t.SetState(r.state);
        EXPECT_EQ(FiringUpdates(t, counter, 12, 0.3f), r.fired)
            << "time " << r.time << " speed " << r.speed << " mode " << r.endMode << " state " << r.state;
    }
}

TEST_F(ControllerTrigger, LoopRestartsTheClockFromZero)
{
    CControllerTrigger t("t", 1.0f, &action, false);
    for (int i = 0; i < 4; ++i)
        t.Update(0.3f);
    EXPECT_EQ(action.fired, 1);
    // Keeping the 0.2 would bring the next firing forward to update 7 instead of 8.
    EXPECT_EQ(t.GetLocalTime(), 0.0f); // the 0.2 s overshoot is dropped
    EXPECT_EQ(t.GetState(), CController::ACTIVE);
}

TEST_F(ControllerTrigger, FiringOnceFinishesUntilReset)
{
    CControllerTrigger t("t", 1.0f, &action, false);
    t.SetEndMode(CController::STOP);
    // Ten updates cover 3.0 s, enough for a second firing under LOOP.
    FiringUpdates(t, action, 10, 0.3f);
    EXPECT_EQ(action.fired, 1);
    EXPECT_EQ(t.GetState(), CController::FINISHED);
    // Passing true matters: it zeroes the clock and also replaces FINISHED with ACTIVE, so four
    // more updates fire again.
    t.Reset(true);
    EXPECT_EQ(FiringUpdates(t, action, 4, 0.3f), std::vector<int>{4});
}

TEST_F(ControllerTrigger, DisabledNeverFiresNorCounts)
{
    // With time 0 an enabled trigger fires on every update, so only the flag can keep the count at
    // 0.
    CControllerTrigger t("t", 0.0f, &action, true);
    EXPECT_TRUE(t.IsDisabled());
    FiringUpdates(t, action, 5, 1.0f);
    EXPECT_EQ(action.fired, 0);
    EXPECT_EQ(t.GetLocalTime(), 0.0f);
}

TEST_F(ControllerTrigger, WithoutAnActionItStillCountsAndLoops)
{
    CControllerTrigger t("t", 1.0f, nullptr, false);
    for (int i = 0; i < 4; ++i)
        t.Update(0.3f);
    EXPECT_EQ(t.GetLocalTime(), 0.0f);
}

TEST_F(ControllerTrigger, AnnouncesItselfAndLeavesTheActionAlone)
{
    {
        // The inner scope destroys the trigger before the log is read, so its destruction line is
        // there to find.
        CControllerTrigger t("action1", 5.0f, &action, false);
        EXPECT_STREQ(t.GetTypeName(), "CControllerTrigger");
        EXPECT_FLOAT_EQ(t.GetTriggerTime(), 5.0f);
    }
    action.Fire(); // still alive
    const std::string log = ReadLog(dir);
    EXPECT_NE(log.find("<#> Creating Controller - action1 (CControllerTrigger) <>\n"
                       "<#> Destroying Controller - action1 (CControllerTrigger) <>\n"),
              std::string::npos)
        << log;
}
