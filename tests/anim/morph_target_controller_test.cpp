// CMorphTargetController: fades of one unit per second, target switches, states.
#include "anim/morph_target_controller.h"
#include "anim/morph_target.h"
#include "anim/morph_fixtures.h"
#include "support/log_text.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"

#include <gtest/gtest.h>
#include <vector>

using namespace fixtures;

namespace
{
// Morph data of count targets over 2 vertices, loaded from a file in dir.
void LoadTargets(const TempDir& dir, CMorphTargetData& data, int count)
{
    dir.WriteFile("t.xq2morph", Bytes(MorphTargets(count, 2)));
    ASSERT_TRUE(data.Load("t.xq2morph", 2));
}

// Runs n updates of dt seconds and records the weight of one target after each. The index goes
// straight into the weight array, so target must lie below the controller's target count.
std::vector<float> Steps(CMorphTargetController& c, int target, int n, float dt)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
    {
        c.Update(dt);
        out.push_back(c.GetWeights()[target]);
    }
    return out;
}

void ExpectSequence(const std::vector<float>& got, const std::vector<float>& want)
{
    // The sizes must agree before the loop, because it indexes want with positions taken from got.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], kFloatTolerance) << "step " << i;
}
} // namespace

TEST(MorphTargetController, StartsWithEveryTargetOffAtZero)
{
    TempDir dir;
    CMorphTargetData data;
    LoadTargets(dir, data, 4);
    CMorphTargetController c("TEST_MORPH", data);
    EXPECT_EQ(c.GetName(), "TEST_MORPH");
    EXPECT_STREQ(c.GetTypeName(), "CMorphTargetController");
    EXPECT_EQ(c.GetState(), CController::ACTIVE);
    ASSERT_EQ(c.GetTargetCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(c.GetWeights()[i], 0.0f);
        EXPECT_FALSE(c.IsTargetOn(i));
    }
    EXPECT_EQ(Count(Log(dir), "Creating Controller"), 0) << "no log line";
}

TEST(MorphTargetController, FadesInAndOutAtOneUnitPerSecond)
{
    TempDir dir;
    CMorphTargetData data;
    LoadTargets(dir, data, 2);
    CMorphTargetController c("m", data);
    c.EnableTarget(1);
    // A weight may pass its limit for one step: at 0.9 the target is still below 1, so the fourth
    // update adds a full 0.3 and gives 1.2, and the fifth brings it back to 1.0.
    ExpectSequence(Steps(c, 1, 6, 0.3f), {0.3f, 0.6f, 0.9f, 1.2f, 1.0f, 1.0f});
    EXPECT_EQ(c.GetWeights()[0], 0.0f) << "the other target stays off";
    c.DisableTarget(1);
    // The fade-out mirrors this: 0.1 is still above 0, so the next step gives -0.2 before the
    // weight settles at 0.
    ExpectSequence(Steps(c, 1, 6, 0.3f), {0.7f, 0.4f, 0.1f, -0.2f, 0.0f, 0.0f});
    EXPECT_EQ(c.GetLocalTime(), 0.0f) << "the clock does not run while active";
}

TEST(MorphTargetController, BadIndicesChangeNothing)
{
    TempDir dir;
    CMorphTargetData data;
    LoadTargets(dir, data, 3);
    CMorphTargetController c("m", data);
    // With three targets, -1 and 3 are the nearest indices outside the range; the other two lie
    // far beyond it.
    for (int i : {-1, 3, 100, -100})
    {
        c.EnableTarget(i);
        c.DisableTarget(i);
        EXPECT_FALSE(c.IsTargetOn(i));
    }
    // A target switched on by mistake would show up here with a weight of 0.5.
    c.Update(0.5f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.GetWeights()[i], 0.0f);
}

TEST(MorphTargetController, StatesDecideWhatUpdateDoes)
{
    TempDir dir;
    CMorphTargetData data;
    LoadTargets(dir, data, 1);
    for (int state : {CController::WAITING, CController::FINISHED, CController::SLEEPING})
    {
        CMorphTargetController c("m", data);
        // The target is on before the state changes, so a weight of 0 shows that the state holds
        // the fade back.
        c.EnableTarget(0);
        c.SetState(state);
        c.Update(0.25f);
        c.Update(0.25f);
        EXPECT_EQ(c.GetWeights()[0], 0.0f) << state;
        // Two updates of 0.25 add up to exactly 0.5, which allows the exact comparison.
        EXPECT_EQ(c.GetLocalTime(), state == CController::SLEEPING ? 0.5f : 0.0f) << state;
    }
}

TEST(MorphTargetController, NoTargetsMeansNoArrays)
{
    TempDir dir;
    CMorphTargetData empty; // never loaded: 0 targets
    CMorphTargetController c("m", empty);
    EXPECT_EQ(c.GetTargetCount(), 0);
    EXPECT_EQ(c.GetWeights(), nullptr);
    // Index 0 is already out of range here, and the update has no weight array to write to.
    c.EnableTarget(0);
    c.Update(1.0f);
    EXPECT_FALSE(c.IsTargetOn(0));
}
