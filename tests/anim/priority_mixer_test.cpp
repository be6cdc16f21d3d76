// CControllerPriorityMixer(Slerp) and CBoneMixerSet: ordering, the weight budget, which inputs are
// updated, the refusal of foreign targets, and the per-bone pose rebuild.
#include "anim/bone_mixer_set.h"
#include "anim/curve_graph_slerp.h"
#include "anim/pose_math.h"
#include "anim/priority_mixer.h"
#include "anim/skeleton_fixtures.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"
#include "support/log_text.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>

using namespace fixtures;

namespace
{
using Track = CControllerGraph<vec4>;
using SlerpMixer = CControllerPriorityMixerSlerp<Track>;
using LinearMixer = CControllerPriorityMixer<Track, vec4>;

// A rotation track that holds q for ten seconds, writing into target.
std::unique_ptr<Track> ConstantTrack(vec4* target, const vec4& q)
{
    CCurveGraphSlerp* g = new CCurveGraphSlerp;
    g->AddKey(0.0f, q);
    g->AddKey(10.0f, q);
    return std::make_unique<Track>(target, g, "track");
}

class PriorityMixerTest : public ::testing::Test
{
protected:
    TempDir dir;
    vec4 out{9, 9, 9, 9}; // the shared target of every input
    const vec4 q0 = AxisAngle(vec(0, 1, 0), 40);
    const vec4 q1 = AxisAngle(vec(1, 0, 0), 70);
    const vec4 q2 = AxisAngle(vec(0, 0, 1), -30);
};
} // namespace

TEST_F(PriorityMixerTest, ConstructionAndTypeName)
{
    SlerpMixer m("_AnimBoneMixer");
    EXPECT_STREQ(m.GetTypeName(), "CControllerMixer");
    EXPECT_STREQ(LinearMixer("x").GetTypeName(), "CControllerMixer");
    EXPECT_EQ(m.GetName(), "_AnimBoneMixer");
    EXPECT_FALSE(m.HasNodes());
    EXPECT_QUAT_NEAR(m.GetResult(), vec4(0, 0, 0, 0), 0.0f);
    m.Update(0.1f); // no inputs: nothing written
    EXPECT_QUAT_NEAR(out, vec4(9, 9, 9, 9), 0.0f);
    EXPECT_EQ(ReadLog(dir).find("_AnimBoneMixer"), std::string::npos); // no log line
}

TEST_F(PriorityMixerTest, SingleInputIsScaledByItsWeight)
{
    for (float w : {1.0f, 0.5f, 0.25f})
    {
        SCOPED_TRACE(w);
        auto t = ConstantTrack(&out, q0);
        SlerpMixer m("m");
        float weight = w;
        m.RegisterController(t.get(), &weight, 0);
        EXPECT_TRUE(t->IsPassive());
        m.Update(0.1f);
        EXPECT_QUAT_NEAR(out, q0 * w, kFloatTolerance); // not renormalised
        EXPECT_QUAT_NEAR(m.GetResult(), q0 * w, kFloatTolerance);
    }
}

TEST_F(PriorityMixerTest, BudgetCases)
{
    struct Case
    {
        float w1, w0; // weights at priorities 1 and 0
        bool low_updated;
    } cases[] = {{1.0f, 1.0f, true}, {0.25f, 1.0f, true}, {0.6f, 0.4f, true}, {1.5f, 1.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w1 << " " << c.w0);
        auto low = ConstantTrack(&out, q0);
        auto high = ConstantTrack(&out, q1);
        float w0 = c.w0, w1 = c.w1;
        SlerpMixer m("m");
        m.RegisterController(low.get(), &w0, 0); // registered first, still applied second
        m.RegisterController(high.get(), &w1, 1);
        m.Update(0.25f);
        const float e1 = std::min(c.w1, 1.0f);
        const float e0 = std::max(0.0f, std::min(c.w0, 1.0f - c.w1));
        vec4 expected = q1 * e1;
        if (c.low_updated)
            expected.Slerp(expected, q0, e0);
        EXPECT_QUAT_NEAR(out, expected, kFloatTolerance);
        EXPECT_FLOAT_EQ(high->GetLocalTime(), 0.25f);
        // Reached with a budget of exactly 0 the input still advances; below 0 it is not reached.
        EXPECT_FLOAT_EQ(low->GetLocalTime(), c.low_updated ? 0.25f : 0.0f);
    }
}

TEST_F(PriorityMixerTest, QuarterOverFullIsSlerpOfScaledHighTowardLow)
{
    auto low = ConstantTrack(&out, q0);
    auto high = ConstantTrack(&out, q1);
    float w0 = 1.0f, w1 = 0.25f;
    SlerpMixer m("m");
    m.RegisterController(high.get(), &w1, 1);
    m.RegisterController(low.get(), &w0, 0);
    m.Update(0.1f);
    vec4 expected;
    expected.Slerp(q1 * 0.25f, q0, 0.75f);
    EXPECT_QUAT_NEAR(out, expected, 0.0f);
}

TEST_F(PriorityMixerTest, EqualPrioritiesKeepRegistrationOrder)
{
    auto a = ConstantTrack(&out, q0);
    auto b = ConstantTrack(&out, q1);
    auto c = ConstantTrack(&out, q2);
    auto d = ConstantTrack(&out, q0);
    auto e = ConstantTrack(&out, q1);
    float w = 0.0f;
    SlerpMixer m("m");
    m.RegisterController(a.get(), &w, 2);
    m.RegisterController(b.get(), &w, 2);
    m.RegisterController(c.get(), &w, -3);
    m.RegisterController(d.get(), &w, 2);
    m.RegisterController(e.get(), &w, 5);
    const Track* expected[] = {e.get(), a.get(), b.get(), d.get(), c.get()};
    ASSERT_EQ(m.GetNodes().size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(m.GetNodes()[i].controller, expected[i]) << i;
    EXPECT_EQ(m.GetNodes()[4].priority, -3); // signed comparison
}

TEST_F(PriorityMixerTest, ZeroWeightsLeaveTheOutputAndTheirClocksAlone)
{
    auto a = ConstantTrack(&out, q0);
    auto b = ConstantTrack(&out, q1);
    float wa = 0.0f, wb = -0.5f;
    SlerpMixer m("m");
    m.RegisterController(a.get(), &wa, 0);
    m.RegisterController(b.get(), &wb, 0);
    m.Update(0.5f);
    EXPECT_QUAT_NEAR(out, vec4(9, 9, 9, 9), 0.0f);
    EXPECT_FLOAT_EQ(a->GetLocalTime(), 0.0f);
    EXPECT_FLOAT_EQ(b->GetLocalTime(), 0.0f);
    wa = 1.0f; // weights are read through the pointers at every update
    m.Update(0.5f);
    EXPECT_QUAT_NEAR(out, q0, kFloatTolerance);
    EXPECT_FLOAT_EQ(a->GetLocalTime(), 0.5f);
}

TEST_F(PriorityMixerTest, ForeignTargetIsRefused)
{
    vec4 elsewhere;
    auto a = ConstantTrack(&out, q0);
    auto b = ConstantTrack(&elsewhere, q1);
    float w = 1.0f;
    SlerpMixer m("m");
    m.RegisterController(a.get(), &w, 0);
    m.RegisterController(b.get(), &w, 5);
    EXPECT_EQ(m.GetNodes().size(), 1u);
    EXPECT_FALSE(b->IsPassive());
    EXPECT_NE(ReadLog(dir).find("<!> CControllerPriorityMixer::RegisterController - parameters don't "
                                "match <>"),
              std::string::npos);
}

TEST_F(PriorityMixerTest, LinearMixerAddsScaledInputs)
{
    auto a = ConstantTrack(&out, q0);
    auto b = ConstantTrack(&out, q1);
    float wa = 0.3f, wb = 0.9f;
    LinearMixer m("m");
    m.RegisterController(a.get(), &wa, 1);
    m.RegisterController(b.get(), &wb, 0);
    m.Update(0.1f);
    vec4 expected = q0 * 0.3f;
    expected += q1 * 0.7f;
    EXPECT_QUAT_NEAR(out, expected, kFloatTolerance);
}

TEST_F(PriorityMixerTest, CopyTakesNodesAndResult)
{
    auto a = ConstantTrack(&out, q0);
    float w = 1.0f;
    SlerpMixer m("m");
    m.RegisterController(a.get(), &w, 0);
    m.Update(0.1f);
    SlerpMixer copy(m);
    EXPECT_EQ(copy.GetName(), "m");
    ASSERT_EQ(copy.GetNodes().size(), 1u);
    EXPECT_EQ(copy.GetNodes()[0].controller, a.get());
    EXPECT_QUAT_NEAR(copy.GetResult(), m.GetResult(), 0.0f);
}

TEST(BoneMixerSet, OneMixerPerBoneAndPoseRebuild)
{
    TempDir dir;
    CSkeleton skeleton;
    ASSERT_TRUE(LoadSkeleton(skeleton, Chain(3)));
    CBoneMixerSet set(&skeleton);
    ASSERT_EQ(set.GetMixerCount(), 3u);
    EXPECT_EQ(set.GetMixer(0)->GetName(), "_AnimBoneMixer");
    EXPECT_EQ(set.GetMixer(3), nullptr);
    EXPECT_EQ(set.GetMixer(-1), nullptr);

    CBone* bone = skeleton.GetBone(1);
    const vec4 q = AxisAngle(vec(0, 0, 1), 60);
    auto t = ConstantTrack(&bone->Rotation(), q);
    float w = 0.0f;
    set.Register(&w, 0, t.get(), 1);
    set.Register(&w, 0, t.get(), 3);  // outside: ignored
    set.Register(&w, 0, t.get(), -1); // outside: ignored
    EXPECT_EQ(set.GetMixer(1)->GetNodes().size(), 1u);
    EXPECT_FALSE(set.GetMixer(0)->HasNodes());

    // No input contributes: the stored rotation (the mixer's output) is left as it is and the
    // bone's pose is still rebuilt, in the bind pose (the whole budget is unspent) with its position.
    const vec4 stored = AxisAngle(vec(1, 0, 0), 10);
    bone->Rotation() = stored;
    bone->Position() = vec(0, 0, 2);
    skeleton.ResetPose();
    skeleton.GetBone(0)->Pose().SetTranslation(7, 7, 7); // a bone without inputs keeps its pose
    set.Update(0.1f);
    EXPECT_QUAT_NEAR(bone->Rotation(), stored, 0.0f);
    mat4 m;
    m.SetTranslation(0, 0, 2);
    const mat4 expected = bone->BindLocal() * m;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bone->Pose().m[i], expected.m[i]) << i;
    EXPECT_EQ(skeleton.GetBone(0)->Pose()[12], 7.0f);

    w = 1.0f;
    set.Update(0.1f);
    EXPECT_QUAT_NEAR(bone->Rotation(), q, kFloatTolerance);
    m.SetRotation(bone->Rotation());
    const mat4 animated = bone->BindLocal() * m;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bone->Pose().m[i], animated.m[i]) << i;
}

// A mask needs a weight some input has and one value per bone; each refusal writes one line and
// changes nothing.
TEST(BoneMixerSet, SetMaskRefusesUnknownWeightsAndOtherLengths)
{
    TempDir dir;
    CSkeleton skeleton;
    ASSERT_TRUE(LoadSkeleton(skeleton, Chain(3)));
    CBoneMixerSet set(&skeleton);
    auto t = ConstantTrack(&skeleton.GetBone(1)->Rotation(), AxisAngle(vec(0, 0, 1), 60));
    float w = 1.0f, stranger = 1.0f;
    set.Register(&w, 0, t.get(), 1);
    EXPECT_FALSE(set.HasWeight(&stranger));
    EXPECT_FALSE(set.SetMask(&stranger, {1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(set.SetMask(&w, {1.0f, 1.0f}));
    EXPECT_TRUE(set.GetMask(&w).empty());
    const std::string log = ReadLog(dir);
    EXPECT_EQ(CountOccurrences(log, "CBoneMixerSet::SetMask - no input has this weight"), 1u) << log;
    EXPECT_EQ(CountOccurrences(log, "CBoneMixerSet::SetMask - 2 mask values for 3 bones"), 1u) << log;
    // Masked to 0 on its bone the input takes nothing: the bone goes to its bind pose.
    ASSERT_TRUE(set.SetMask(&w, {1.0f, 0.0f, 1.0f}));
    skeleton.ResetPose();
    set.Update(0.1f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(skeleton.GetBone(1)->Pose().m[i], skeleton.GetBone(1)->BindLocal().m[i]) << i;
    EXPECT_EQ(t->GetLocalTime(), 0.0f) << "a track masked to 0 is not advanced";
}

TEST(BoneMixerSet, SetAdditiveRefusesUnknownWeightsAndOtherLengthsAndLeavesTheWalk)
{
    TempDir dir;
    CSkeleton skeleton;
    ASSERT_TRUE(LoadSkeleton(skeleton, Chain(3)));
    CBoneMixerSet set(&skeleton);
    const vec4 q = AxisAngle(vec(0, 0, 1), 60);
    auto plain = ConstantTrack(&skeleton.GetBone(1)->Rotation(), q);
    auto layer = ConstantTrack(&skeleton.GetBone(1)->Rotation(), AxisAngle(vec(1, 0, 0), 30));
    float w = 1.0f, v = 1.0f, stranger = 1.0f;
    set.Register(&v, 5, layer.get(), 1); // the higher priority: first in the walk while plain
    set.Register(&w, 0, plain.get(), 1);
    EXPECT_FALSE(set.SetAdditive(&stranger, true));
    EXPECT_FALSE(set.SetAdditive(&v, true, {nullptr, nullptr}));
    EXPECT_FALSE(set.IsAdditive(&v));
    const std::string log = ReadLog(dir);
    EXPECT_EQ(CountOccurrences(log, "CBoneMixerSet::SetAdditive - no input has this weight"), 1u) << log;
    EXPECT_EQ(CountOccurrences(log, "CBoneMixerSet::SetAdditive - 2 references for 3 bones"), 1u) << log;
    ASSERT_TRUE(set.SetAdditive(&v, true));
    EXPECT_TRUE(set.IsAdditive(&v));
    // The mixer's walk holds the plain input only, and the bone's rotation is its blend: a constant
    // additive track (its difference from its first key is the identity) changes nothing.
    const CBoneRotationMixer* mixer = set.GetMixer(1);
    ASSERT_NE(mixer, nullptr);
    ASSERT_EQ(mixer->GetNodes().size(), 1u);
    EXPECT_EQ(mixer->GetNodes()[0].weight, &w);
    skeleton.ResetPose();
    set.Update(0.1f);
    EXPECT_QUAT_NEAR(skeleton.GetBone(1)->Rotation(), q, kFloatTolerance);
    mat4 want;
    BuildPose(skeleton.GetBone(1)->BindLocal(), q, skeleton.GetBone(1)->Position(), want);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(skeleton.GetBone(1)->Pose().m[i], want.m[i], kFloatTolerance) << i;
    EXPECT_FLOAT_EQ(layer->GetLocalTime(), 0.1f) << "a contributing additive track is stepped";
    // Plain again: back in its place by priority.
    ASSERT_TRUE(set.SetAdditive(&v, false));
    ASSERT_EQ(set.GetMixer(1)->GetNodes().size(), 2u);
    EXPECT_EQ(set.GetMixer(1)->GetNodes()[0].weight, &v);
}

TEST(BoneMixerSet, EmptyOrMissingSkeleton)
{
    CBoneMixerSet none(nullptr);
    EXPECT_EQ(none.GetMixerCount(), 0u);
    float w = 1.0f;
    none.Register(&w, 0, nullptr, 0);
    none.Update(0.1f);
}

// The set keeps every bone's inputs in one list: registering on an earlier bone after a later one
// must keep each bone's inputs in priority order (equal priorities in registration order), refuse a
// foreign target with the mixer's error line, and leave the other bones' inputs where they were.
TEST(BoneMixerSet, InputsKeepPriorityOrderPerBoneWhateverTheRegistrationOrder)
{
    TempDir dir;
    CSkeleton skeleton;
    ASSERT_TRUE(LoadSkeleton(skeleton, Chain(3)));
    CBoneMixerSet set(&skeleton);
    vec4& r0 = skeleton.GetBone(0)->Rotation();
    vec4& r2 = skeleton.GetBone(2)->Rotation();
    const vec4 q = AxisAngle(vec(0, 1, 0), 40);
    auto a = ConstantTrack(&r2, q), b = ConstantTrack(&r2, q), c = ConstantTrack(&r2, q);
    auto d = ConstantTrack(&r0, q), e = ConstantTrack(&r0, q), f = ConstantTrack(&r0, q);
    auto foreign = ConstantTrack(&r2, q);
    float w = 1.0f;
    set.Register(&w, 2, a.get(), 2);
    set.Register(&w, 2, d.get(), 0);
    set.Register(&w, 5, b.get(), 2);
    set.Register(&w, -3, e.get(), 0);
    set.Register(&w, 2, c.get(), 2);
    set.Register(&w, 2, f.get(), 0);
    set.Register(&w, 7, foreign.get(), 0); // writes bone 2's rotation: refused
    set.Register(&w, 0, nullptr, 1);       // no track: ignored
    EXPECT_EQ(CountOccurrences(ReadLog(dir), "CControllerPriorityMixer::RegisterController - parameters "
                                             "don't match"),
              1);
    EXPECT_FALSE(foreign->IsPassive());
    EXPECT_TRUE(a->IsPassive());

    const std::vector<std::vector<const Track*>> expected = {
        {d.get(), f.get(), e.get()}, {}, {b.get(), a.get(), c.get()}};
    for (int bone = 0; bone < 3; ++bone)
    {
        const auto& nodes = set.GetMixer(bone)->GetNodes();
        ASSERT_EQ(nodes.size(), expected[bone].size()) << bone;
        for (size_t k = 0; k < nodes.size(); ++k)
            EXPECT_EQ(nodes[k].controller, expected[bone][k]) << bone << " " << k;
    }
    EXPECT_EQ(set.GetMixer(2)->GetNodes()[0].priority, 5);

    // The mixer's result follows the frames: the highest-priority input takes the whole budget.
    set.UpdateWithMatrices(0.1f);
    EXPECT_QUAT_NEAR(set.GetMixer(2)->GetResult(), q, kFloatTolerance);
    EXPECT_QUAT_NEAR(r2, q, kFloatTolerance);
    EXPECT_QUAT_NEAR(set.GetMixer(1)->GetResult(), vec4(0, 0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(b->GetLocalTime(), 0.1f);
    EXPECT_FLOAT_EQ(a->GetLocalTime(), 0.1f); // the budget is 0, not below: advanced with share 0
    EXPECT_FLOAT_EQ(c->GetLocalTime(), 0.0f); // the budget is below 0
}

// An input whose weight turns additive leaves the mixer's walk; turned plain again it takes its
// place among equal priorities in registration order, also behind inputs registered meanwhile.
TEST(BoneMixerSet, AnInputTurnedAdditiveAndBackReturnsToItsPlaceInRegistrationOrder)
{
    TempDir dir;
    CSkeleton skeleton;
    ASSERT_TRUE(LoadSkeleton(skeleton, Chain(1)));
    CBoneMixerSet set(&skeleton);
    vec4& r = skeleton.GetBone(0)->Rotation();
    const vec4 q = AxisAngle(vec(0, 1, 0), 40);
    auto a = ConstantTrack(&r, q), b = ConstantTrack(&r, q), c = ConstantTrack(&r, q),
         d = ConstantTrack(&r, q);
    float wa = 0.3f, wb = 0.3f, wc = 0.3f, wd = 0.3f;
    set.Register(&wa, 2, a.get(), 0);
    set.Register(&wb, 2, b.get(), 0);
    set.Register(&wc, 2, c.get(), 0);
    const auto order = [&]()
    {
        std::vector<const Track*> walk;
        for (const auto& node : set.GetMixer(0)->GetNodes())
            walk.push_back(static_cast<const Track*>(node.controller));
        return walk;
    };
    ASSERT_TRUE(set.SetAdditive(&wa, true));
    EXPECT_EQ(order(), (std::vector<const Track*>{b.get(), c.get()}));
    set.Register(&wd, 2, d.get(), 0);
    ASSERT_TRUE(set.SetAdditive(&wb, true));
    ASSERT_TRUE(set.SetAdditive(&wa, false));
    EXPECT_EQ(order(), (std::vector<const Track*>{a.get(), c.get(), d.get()}));
    ASSERT_TRUE(set.SetAdditive(&wb, false)); // the last additive weight: the set drops its order
    EXPECT_EQ(order(), (std::vector<const Track*>{a.get(), b.get(), c.get(), d.get()}));
    auto e = ConstantTrack(&r, q);
    set.Register(&wa, 2, e.get(), 0);
    EXPECT_EQ(order(), (std::vector<const Track*>{a.get(), b.get(), c.get(), d.get(), e.get()}));
}

// An input that writes nothing (its track finished or waits) shares the value written before it in
// the bone's walk, or the bone's rotation when it comes first; the batched pass, which takes the key
// slerps later, must give the same rotation bit for bit as the mixers' own update.
TEST(BoneMixerSet, InputsThatWriteNothingShareTheValueWrittenBeforeThem)
{
    TempDir dir;
    const auto keyed = [](vec4* target)
    {
        auto* g = new CCurveGraphSlerp;
        g->AddKeys({{0.0f, AxisAngle(vec(0, 1, 0), 10)}, {1.0f, AxisAngle(vec(0, 1, 0), 80)}});
        return std::make_unique<Track>(target, g, "keyed");
    };
    // Orders of the two inputs (by priority): the keyed one first or the finished one first.
    for (const bool finishedFirst : {false, true})
    {
        SCOPED_TRACE(finishedFirst);
        CSkeleton batched, stepwise;
        ASSERT_TRUE(LoadSkeleton(batched, Chain(2)));
        ASSERT_TRUE(LoadSkeleton(stepwise, Chain(2)));
        std::unique_ptr<Track> tracks[2][2];
        CBoneMixerSet sets[2] = {CBoneMixerSet(&batched), CBoneMixerSet(&stepwise)};
        float w = 0.5f;
        for (int s = 0; s < 2; ++s)
        {
            vec4* target = &(s == 0 ? batched : stepwise).GetBone(1)->Rotation();
            tracks[s][0] = keyed(target);
            tracks[s][1] = keyed(target);
            tracks[s][1]->SetState(CController::FINISHED);
            sets[s].Register(&w, finishedFirst ? 0 : 1, tracks[s][0].get(), 1);
            sets[s].Register(&w, finishedFirst ? 1 : 0, tracks[s][1].get(), 1);
        }
        for (int frame = 0; frame < 5; ++frame)
        {
            sets[0].UpdateWithMatrices(0.13f);
            stepwise.ResetPose();
            sets[1].Update(0.13f);
            stepwise.UpdateMatrices();
            const vec4& a = batched.GetBone(1)->Rotation();
            const vec4& b = stepwise.GetBone(1)->Rotation();
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << frame;
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(batched.GetBone(1)->Pose().m[i], stepwise.GetBone(1)->Pose().m[i]) << frame;
        }
        EXPECT_FLOAT_EQ(tracks[0][1]->GetLocalTime(), 0.0f); // the finished track stays put
    }
}

// A skeleton loaded in two parts keeps its bones in two blocks; a run of bones with the same inputs
// across the two must still find every bone (the batched pass finds bones of one block from the
// first): rotations and poses equal the mixers' own update bit for bit.
TEST(BoneMixerSet, UniformRunAcrossTwoBoneBlocksEqualsTheStepwiseUpdate)
{
    TempDir dir;
    CSkeleton skeletons[2];
    for (CSkeleton& s : skeletons)
    {
        ASSERT_TRUE(LoadSkeleton(s, Chain(3)));
        ASSERT_TRUE(LoadSkeleton(s, Chain(3))); // three more bones, in a block of their own
        ASSERT_EQ(s.GetBoneCount(), 6u);
    }
    std::vector<std::unique_ptr<Track>> tracks[2];
    std::vector<std::unique_ptr<CBoneMixerSet>> sets;
    float weights[2] = {0.7f, 0.3f};
    for (int s = 0; s < 2; ++s)
    {
        sets.push_back(std::make_unique<CBoneMixerSet>(&skeletons[s]));
        for (int b = 0; b < 6; ++b)
            for (int c = 0; c < 2; ++c)
            {
                auto* g = new CCurveGraphSlerp;
                g->AddKeys({{0.0f, AxisAngle(vec(0, 1, 0), 10.0f * static_cast<float>(b + c))},
                            {1.0f, AxisAngle(vec(1, 0, 0), 25.0f * static_cast<float>(c + 1))},
                            {2.0f, AxisAngle(vec(0, 0, 1), -30.0f)}});
                tracks[s].push_back(std::make_unique<Track>(&skeletons[s].GetBone(b)->Rotation(), g, "t"));
                sets[s]->Register(&weights[c], 0, tracks[s].back().get(), b);
            }
    }
    for (int frame = 0; frame < 30; ++frame)
    {
        sets[0]->UpdateWithMatrices(0.07f);
        skeletons[1].ResetPose();
        sets[1]->Update(0.07f);
        skeletons[1].UpdateMatrices();
        for (int b = 0; b < 6; ++b)
        {
            const CBone& x = *skeletons[0].GetBone(b);
            const CBone& y = *skeletons[1].GetBone(b);
            ASSERT_EQ(std::memcmp(&x.Rotation(), &y.Rotation(), sizeof(vec4)), 0) << frame << " " << b;
            ASSERT_EQ(std::memcmp(x.Pose().m, y.Pose().m, sizeof x.Pose().m), 0) << frame << " " << b;
        }
    }
}
