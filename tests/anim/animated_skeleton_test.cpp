// CAnimatedSkeleton: construction from bone records, clips on channels, the P/Q/R priority
// scenario, the per-frame step, skinning matrices and the order of destruction.
#include "anim/animated_skeleton.h"
#include "anim/bone_mixer_set.h"
#include "anim/pose_math.h"
#include "anim/priority_mixer.h"
#include "support/per_instruction_set.h"
#include "anim/skeletal_animation.h"
#include "anim/skeleton_fixtures.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"
#include "support/log_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <random>

using namespace fixtures;

namespace
{
std::unique_ptr<CAnimatedSkeleton> MakeSkeleton(const std::vector<BONE_RECORD>& bones, unsigned count)
{
    CBinaryWriter w;
    WriteBoneRecords(w, bones);
    EXPECT_TRUE(w.SaveTo("model_bones.bin"));
    CMemFile f("model_bones.bin");
    EXPECT_FALSE(f.IsError());
    return std::make_unique<CAnimatedSkeleton>(f, count);
}

std::unique_ptr<CAnimatedSkeleton> MakeSkeleton(const std::vector<BONE_RECORD>& bones)
{
    return MakeSkeleton(bones, static_cast<unsigned>(bones.size()));
}

// Two branches off the root: b0 -> b1 -> b2 and b0 -> b3 -> b4.
std::vector<BONE_RECORD> TwoBranches()
{
    std::vector<BONE_RECORD> bones = Chain(5);
    bones[3].parent = 0;
    return bones;
}

// A clip file with one rotation track per listed bone, holding q for two seconds.
void SaveClip(const char* path, const std::vector<int>& bones, const vec4& q)
{
    ANIM_CLIP clip;
    clip.total_time = 60;
    for (int b : bones)
        clip.bones.push_back(RotationBlock(b, {0, 30, 60}, q));
    ASSERT_TRUE(SaveAnimation(path, clip));
}

// The value the reader restores for q (stored with w <= 0).
vec4 Restored(const vec4& q)
{
    const vec s = StoredRotation(q);
    return QuatFromXYZ(s.x, s.y, s.z);
}

void ExpectIdentity(const mat4& m)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], mat4().m[i], kFloatTolerance) << i;
}
} // namespace

TEST(AnimatedSkeleton, WithoutClipsStaysInTheBindPose)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(4));
    EXPECT_TRUE(s->IsLoaded());
    ASSERT_EQ(s->GetSkeleton().GetBoneCount(), 4u);
    EXPECT_EQ(s->GetAnimationCount(), 0);
    EXPECT_EQ(s->GetAnimation(0), nullptr);
    s->Update(0.1f);
    s->Update(0.1f);
    const mat4* m = s->GetSkinningMatrices();
    EXPECT_EQ(m, skinning_matrices);
    EXPECT_EQ(skinning_count, 4);
    for (int i = 0; i < 4; ++i)
        ExpectIdentity(m[i]);
    EXPECT_VEC_NEAR(s->GetSkeleton().GetBone(3)->World().GetTranslation(), vec(0, 3, 0), kFloatTolerance);
    CMemFile f("model_bones.bin");
    const size_t before = f.Remaining();
    s->LoadAnimations(f, 3); // reads nothing
    EXPECT_EQ(f.Remaining(), before);
    EXPECT_EQ(s->GetAnimationCount(), 0);
}

TEST(AnimatedSkeleton, ChannelRangeAndIndexRange)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(2));
    SaveClip("a.xqa", {0, 1}, AxisAngle(vec(0, 1, 0), 30));
    s->AddAnimation("a.xqa", 8);
    s->AddAnimation("a.xqa", -1);
    EXPECT_EQ(s->GetAnimationCount(), 0);
    EXPECT_EQ(s->GetAnimation(0), nullptr);
    s->AddAnimation("a.xqa", 7);
    ASSERT_EQ(s->GetAnimationCount(), 1);
    EXPECT_EQ(s->GetAnimation(-1), nullptr);
    EXPECT_EQ(s->GetAnimation(1), nullptr);
    EXPECT_EQ(s->GetAnimation(0)->GetState(), CController::WAITING);
    EXPECT_EQ(s->GetChannel(7)->GetEntryCount(), 1u);
    EXPECT_EQ(s->GetChannel(8), nullptr);

    s->PlayAnimation(1); // past the end: nothing
    s->PlayAnimation(-1);
    s->StopChannel(8);
    s->StopChannel(-1);
    EXPECT_EQ(s->GetChannel(7)->GetCurrent(), -1);
    s->PlayAnimation(0);
    EXPECT_EQ(s->GetChannel(7)->GetCurrent(), 0);
    EXPECT_EQ(s->GetAnimation(0)->GetState(), CController::ACTIVE);
    s->StopChannel(7);
    EXPECT_EQ(s->GetChannel(7)->GetFadingOut(), 0);
}

TEST(AnimatedSkeleton, PriorityScenario)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(3));
    const vec4 p = AxisAngle(vec(0, 1, 0), 30), q = AxisAngle(vec(1, 0, 0), 50),
               r = AxisAngle(vec(0, 0, 1), -70);
    SaveClip("p.xqa", {0, 1, 2}, p);
    SaveClip("q.xqa", {0, 1, 2}, q);
    SaveClip("r.xqa", {2}, r);
    s->AddAnimation("p.xqa", 0);
    s->AddAnimation("q.xqa", 0);
    s->AddAnimation("r.xqa", 1);
    ASSERT_EQ(s->GetAnimationCount(), 3);
    CSkeleton& sk = s->GetSkeleton();

    s->PlayAnimation(0); // P at full weight at once
    s->Update(0.1f);
    for (int b = 0; b < 3; ++b)
        EXPECT_QUAT_NEAR(sk.GetBone(b)->Rotation(), Restored(p), kFloatTolerance);

    s->PlayAnimation(1); // cross-fade P -> Q over one second
    for (int i = 0; i < 4; ++i)
        s->Update(0.1f);
    vec4 mid;
    mid.Slerp(Restored(p) * 0.6f, Restored(q), 0.4f);
    EXPECT_QUAT_NEAR(sk.GetBone(1)->Rotation(), mid, kFloatTolerance);
    for (int i = 0; i < 7; ++i)
        s->Update(0.1f);
    EXPECT_EQ(s->GetChannel(0)->GetCurrent(), 1);
    EXPECT_EQ(s->GetAnimation(0)->GetState(), CController::WAITING);
    for (int b = 0; b < 3; ++b)
        EXPECT_QUAT_NEAR(sk.GetBone(b)->Rotation(), Restored(q), kFloatTolerance);

    s->PlayAnimation(2); // R on channel 1: full weight at once, over Q on bone 2 only
    s->Update(0.1f);
    EXPECT_EQ(s->GetChannel(1)->GetCurrent(), 0);
    EXPECT_QUAT_NEAR(sk.GetBone(0)->Rotation(), Restored(q), kFloatTolerance);
    EXPECT_QUAT_NEAR(sk.GetBone(1)->Rotation(), Restored(q), kFloatTolerance);
    EXPECT_QUAT_NEAR(sk.GetBone(2)->Rotation(), Restored(r), kFloatTolerance);

    // Poses and skinning follow the rotations: bone 2's world rotation is q * q * r.
    mat4 rq, rr;
    rq.SetRotation(Restored(q));
    rr.SetRotation(Restored(r));
    const mat4 world2 =
        sk.GetBone(0)->BindLocal() * rq * sk.GetBone(1)->BindLocal() * rq * sk.GetBone(2)->BindLocal() * rr;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(sk.GetBone(2)->World().m[i], world2.m[i], kFloatTolerance) << i;
    const mat4* m = s->GetSkinningMatrices();
    const mat4 skin2 = world2 * sk.GetBone(2)->InverseBind();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[2].m[i], skin2.m[i], kFloatTolerance) << i;

    s->StopChannel(1); // R fades out and Q takes bone 2 back
    for (int i = 0; i < 11; ++i)
        s->Update(0.1f);
    EXPECT_QUAT_NEAR(sk.GetBone(2)->Rotation(), Restored(q), kFloatTolerance);
    EXPECT_EQ(s->GetAnimation(2)->GetState(), CController::WAITING);
}

// A branch mask: the weight on the named bone and every bone below it, 0 elsewhere.
TEST(AnimatedSkeleton, BranchMaskCoversABoneAndEveryBoneBelowIt)
{
    TempDir dir;
    auto s = MakeSkeleton(TwoBranches());
    const CSkeleton& sk = s->GetSkeleton();
    struct ROW
    {
        const char* name;
        float weight;
        std::vector<float> want;
    };
    const ROW rows[] = {
        {"b1", 1.0f, {0, 1, 1, 0, 0}},
        {"b3", 0.5f, {0, 0, 0, 0.5f, 0.5f}},
        {"b0", 0.25f, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}},
        {"b4", 1.0f, {0, 0, 0, 0, 1}},
        {"spine", 1.0f, {}}, // no such bone
    };
    for (const ROW& r : rows)
        EXPECT_EQ(sk.BranchMask(r.name, r.weight), r.want) << r.name;
}

// Masks go only where they can apply; values are clamped to [0, 1]; an empty mask removes one.
TEST(AnimatedSkeleton, ChannelMasksRefuseWhatTheyCannotApply)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(3));
    SaveClip("a.xqa", {0, 1, 2}, AxisAngle(vec(0, 1, 0), 30));
    s->AddAnimation("a.xqa", 1);
    const std::vector<float> good = {0.0f, 0.5f, 1.0f};
    struct ROW
    {
        int channel;
        std::vector<float> mask;
        bool taken;
    };
    const ROW rows[] = {
        {-1, good, false}, {8, good, false},         // no such channel
        {2, good, false},                            // a channel without clips
        {1, {1.0f, 1.0f}, false},                    // one value short
        {1, {1.0f, 1.0f, 1.0f, 1.0f}, false},        // one too many
        {1, good, true},
    };
    for (const ROW& r : rows)
        EXPECT_EQ(s->SetChannelMask(r.channel, r.mask), r.taken) << r.channel << " " << r.mask.size();
    EXPECT_EQ(s->GetChannel(1)->GetBoneMask(), good) << "the refused masks changed nothing";
    ASSERT_TRUE(s->SetChannelMask(1, {-1.0f, 2.0f, std::nanf("")}));
    EXPECT_EQ(s->GetChannel(1)->GetBoneMask(), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    ASSERT_TRUE(s->SetChannelMask(1, {}));
    EXPECT_TRUE(s->GetChannel(1)->GetBoneMask().empty());
}

// A channel masked to a branch moves that branch only; the other bones keep the pose of the
// channels below it. A clip added to the channel later is masked as well.
TEST(AnimatedSkeleton, MaskedChannelMovesItsBranchOnly)
{
    TempDir dir;
    auto s = MakeSkeleton(TwoBranches());
    const CSkeleton& sk = s->GetSkeleton();
    const vec4 walk = AxisAngle(vec(0, 1, 0), 30), wave = AxisAngle(vec(1, 0, 0), 50),
               other = AxisAngle(vec(0, 0, 1), -70);
    SaveClip("walk.xqa", {0, 1, 2, 3, 4}, walk);
    SaveClip("wave.xqa", {0, 1, 2, 3, 4}, wave);
    SaveClip("other.xqa", {0, 1, 2, 3, 4}, other);
    s->AddAnimation("walk.xqa", 0);
    s->AddAnimation("wave.xqa", 1);
    ASSERT_TRUE(s->SetChannelMask(1, sk.BranchMask("b3")));
    s->AddAnimation("other.xqa", 1); // after the mask
    s->PlayAnimation(0);
    s->PlayAnimation(1);
    s->Update(0.1f);
    for (int b = 0; b < 5; ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_QUAT_NEAR(sk.GetBone(b)->Rotation(), Restored(b >= 3 ? wave : walk), kFloatTolerance);
    }
    s->PlayAnimation(2); // a cross-fade on the masked channel, to the clip added after the mask
    for (int i = 0; i < 12; ++i)
        s->Update(0.1f);
    for (int b = 0; b < 5; ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_QUAT_NEAR(sk.GetBone(b)->Rotation(), Restored(b >= 3 ? other : walk), kFloatTolerance);
    }
    ASSERT_TRUE(s->SetChannelMask(1, {})); // unmasked: channel 1 takes every bone
    s->Update(0.1f);
    for (int b = 0; b < 5; ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_QUAT_NEAR(sk.GetBone(b)->Rotation(), Restored(other), kFloatTolerance);
    }
}

// An additive channel: its clip's difference from its first frame (or from a reference clip's),
// scaled by the channel's weight, after the pose of the channels below; plain again when turned off.
TEST(AnimatedSkeleton, AdditiveChannelAddsItsClipsDifferenceOnTop)
{
    const vec4 walk = AxisAngle(vec(0, 1, 0), 30), turn = AxisAngle(vec(0, 0, 1), 20),
               bend = AxisAngle(vec(1, 0, 0), 40), halfBend = AxisAngle(vec(1, 0, 0), 20);
    const vec4 bent = QuatProduct(turn, bend); // the additive clip moves from turn to turn * bend
    struct ROW
    {
        const char* what;
        int referenceClip;       // -1: the additive clip's own first frame
        std::vector<float> mask; // on the additive channel
        float time;              // seconds played
        vec4 want;               // bones 0 and 1 (bone 2 has no additive track: walk)
    };
    const ROW rows[] = {
        {"at its first frame the layer adds nothing", -1, {}, 0.0f, walk},
        {"a second in: the difference turn -> turn * bend on top", -1, {}, 1.0f, QuatProduct(walk, bend)},
        {"at half weight: half the difference", -1, {0.5f, 0.5f, 0.5f}, 1.0f, QuatProduct(walk, halfBend)},
        {"over its reference clip's pose the layer gives its own value", 0, {}, 1.0f, bent},
    };
    for (const ROW& r : rows)
    {
        SCOPED_TRACE(r.what);
        TempDir dir;
        auto s = MakeSkeleton(Chain(3));
        SaveClip("walk.xqa", {0, 1, 2}, walk);
        ANIM_CLIP clip;
        clip.total_time = 60;
        for (int b : {0, 1})
        {
            ANIM_BONE_BLOCK block;
            block.bone_id = b;
            block.rotation_keys = {{0, turn}, {30, bent}, {60, bent}};
            clip.bones.push_back(block);
        }
        ASSERT_TRUE(SaveAnimation("add.xqa", clip));
        s->AddAnimation("walk.xqa", 0);
        s->AddAnimation("add.xqa", 1);
        ASSERT_TRUE(s->SetChannelAdditive(1, true, r.referenceClip));
        EXPECT_TRUE(s->GetChannel(1)->IsAdditive());
        if (!r.mask.empty())
        {
            ASSERT_TRUE(s->SetChannelMask(1, r.mask));
        }
        s->PlayAnimation(0);
        s->PlayAnimation(1);
        s->Update(r.time);
        const CSkeleton& sk = s->GetSkeleton();
        mat4 world; // the chain's world matrices from the expected local poses
        for (int b = 0; b < 3; ++b)
        {
            SCOPED_TRACE(b);
            mat4 local;
            BuildPose(sk.GetBone(b)->BindLocal(), b < 2 ? r.want : walk, vec(0, 0, 0), local);
            world = b == 0 ? local : world * local;
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(sk.GetBone(b)->World().m[i], world.m[i], 1e-5f) << i;
            // The bones' rotations stay the blend of the plain channels.
            EXPECT_QUAT_NEAR(sk.GetBone(b)->Rotation(), Restored(walk), kFloatTolerance);
        }
        // Plain again: channel 1 overrides channel 0 where it has tracks (where it is not masked).
        ASSERT_TRUE(s->SetChannelAdditive(1, false));
        EXPECT_FALSE(s->GetChannel(1)->IsAdditive());
        s->Update(0.0f);
        for (int b = 0; b < 2 && r.mask.empty(); ++b)
            EXPECT_QUAT_NEAR(sk.GetBone(b)->Rotation(), r.time > 0.0f ? Restored(bent) : Restored(turn), kFloatTolerance);
    }
}

// Additive playback goes only where it can apply; a clip added later to an additive channel is additive.
TEST(AnimatedSkeleton, ChannelAdditiveRefusesWhatItCannotApply)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(3));
    SaveClip("a.xqa", {0, 1, 2}, AxisAngle(vec(0, 1, 0), 30));
    SaveClip("b.xqa", {0, 1, 2}, AxisAngle(vec(1, 0, 0), 60));
    s->AddAnimation("a.xqa", 0);
    struct ROW
    {
        int channel, reference;
        bool taken;
    };
    const ROW rows[] = {{-1, -1, false}, {8, -1, false}, {1, 1, false}, {1, -2, false}, {1, 0, true}, {2, -1, true}};
    for (const ROW& r : rows)
        EXPECT_EQ(s->SetChannelAdditive(r.channel, true, r.reference), r.taken) << r.channel << " " << r.reference;
    EXPECT_FALSE(s->GetChannel(0)->IsAdditive());
    s->AddAnimation("b.xqa", 2); // after the option: a clip of constant value adds nothing
    s->PlayAnimation(0);
    s->PlayAnimation(1);
    s->Update(0.5f);
    for (int b = 0; b < 3; ++b)
        EXPECT_QUAT_NEAR(s->GetSkeleton().GetBone(b)->Rotation(), Restored(AxisAngle(vec(0, 1, 0), 30)), kFloatTolerance);
    mat4 world;
    for (int b = 0; b < 3; ++b)
    {
        mat4 local;
        BuildPose(s->GetSkeleton().GetBone(b)->BindLocal(), AxisAngle(vec(0, 1, 0), 30), vec(0, 0, 0), local);
        world = b == 0 ? local : world * local;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(s->GetSkeleton().GetBone(b)->World().m[i], world.m[i], 1e-5f) << b << " " << i;
    }
}

// Translation tracks: the clips' position tracks blended by the rotations' budget (linear; the
// unspent budget to the bind translation, no offset), the pose bind_local * T(position) * R(rotation);
// a bone with a position track only moves too; off again, the bones go back to their bind translation.
TEST(AnimatedSkeleton, TranslationTracksBlendPositionsByTheBudget)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(3));
    const vec4 turn = AxisAngle(vec(0, 0, 1), 40);
    const auto saveClip = [](const char* name, const vec& at, const vec4& q)
    {
        ANIM_CLIP clip;
        clip.total_time = 60;
        ANIM_BONE_BLOCK one; // bone 1: position and rotation
        one.bone_id = 1;
        one.position_keys = {{0, at}, {60, at}};
        one.rotation_keys = {{0, q}, {60, q}};
        ANIM_BONE_BLOCK two; // bone 2: position only
        two.bone_id = 2;
        two.position_keys = {{0, at * 2.0f}, {60, at * 2.0f}};
        clip.bones = {one, two};
        ASSERT_TRUE(SaveAnimation(name, clip));
    };
    saveClip("x.xqa", vec(6, 0, 0), turn);
    saveClip("y.xqa", vec(0, 4, 0), turn);
    s->AddAnimation("x.xqa", 0);
    s->SetTranslationTracks(true);
    EXPECT_TRUE(s->HasTranslationTracks());
    s->AddAnimation("y.xqa", 0); // after the option: attached too
    const CSkeleton& sk = s->GetSkeleton();
    const auto expectPose = [&](const vec& one, const vec& two, const char* what, const vec4& q)
    {
        SCOPED_TRACE(what);
        mat4 world;
        for (int b = 0; b < 3; ++b)
        {
            mat4 local;
            BuildPose(sk.GetBone(b)->BindLocal(), b == 1 ? q : vec4(0, 0, 0, 1),
                      b == 0 ? vec(0, 0, 0) : (b == 1 ? one : two), local);
            world = b == 0 ? local : world * local;
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(sk.GetBone(b)->World().m[i], world.m[i], 1e-4f) << b << " " << i;
        }
    };
    s->PlayAnimation(0);
    s->Update(0.1f);
    expectPose(vec(6, 0, 0), vec(12, 0, 0), "one clip", turn);
    s->PlayAnimation(1); // a cross-fade: half way after half a second
    s->Update(0.5f);
    expectPose(vec(3, 2, 0), vec(6, 4, 0), "half way through the cross-fade", turn);
    s->Update(0.5f);
    s->StopChannel(0); // a lone clip fading out: the unspent budget to the bind translation
    s->Update(0.75f);
    expectPose(vec(0, 1, 0), vec(0, 2, 0), "a quarter left of the fade-out",
               PoseRotationOfBlend(Restored(turn) * 0.25f, 0.75f, true));
    s->PlayAnimation(1);
    s->Update(0.1f);
    s->SetTranslationTracks(false);
    EXPECT_FALSE(s->HasTranslationTracks());
    s->Update(0.1f);
    for (int b = 0; b < 3; ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_VEC_NEAR(sk.GetBone(b)->Position(), vec(0, 0, 0), 0.0f);
    }
    const auto& y = s->GetAnimation(1)->GetBonesKeyframed();
    const float before = y[0].pos_controller->GetLocalTime();
    s->Update(0.1f);
    EXPECT_EQ(y[0].pos_controller->GetLocalTime(), before) << "off: the position tracks do not run";
}

namespace
{
// A clip whose root walks by `step` (bone-local units, y up) and turns by `turn` degrees about +y
// in `frames` frames, rising by 5 half way; bone 1 nods.
void SaveWalk(const char* path, const vec& step, float turn, float frames = 30.0f)
{
    ANIM_CLIP clip;
    clip.total_time = static_cast<int32_t>(frames);
    ANIM_BONE_BLOCK root;
    root.bone_id = 0;
    for (int k = 0; k <= 10; ++k)
    {
        const float u = static_cast<float>(k) / 10.0f;
        root.position_keys.push_back({u * frames, step * u + vec(0.0f, 5.0f * std::sin(3.14159265f * u), 0.0f)});
        root.rotation_keys.push_back({u * frames, AxisAngle(vec(0, 1, 0), turn * u)});
    }
    ANIM_BONE_BLOCK nod = RotationBlock(1, {0, frames}, AxisAngle(vec(1, 0, 0), 20));
    clip.bones = {root, nod};
    ASSERT_TRUE(SaveAnimation(path, clip));
}

// The owner's side: the character's place and heading, moved by each frame's root motion.
struct PLACE
{
    vec at{0.0f, 0.0f, 0.0f};
    float heading = 0.0f;
    void Apply(const ROOT_MOTION& m)
    {
        const float c = std::cos(heading), s = std::sin(heading);
        at = at + vec(c * m.translation.x + s * m.translation.z, 0.0f, -s * m.translation.x + c * m.translation.z);
        heading += m.yaw;
    }
};
} // namespace

// Root motion: the root plays in place (its move over the ground and its turn taken out, its rise
// kept) and the frames' motions, applied by the owner, walk the character along the clip's path;
// a looping clip walks on from where the last cycle ended, turned as it then faced.
TEST(AnimatedSkeleton, RootMotionWalksTheCharacterAlongTheClipsPathAcrossLoops)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(3));
    SaveWalk("walk.xqa", vec(30, 0, 0), 90.0f);
    s->AddAnimation("walk.xqa", 0);
    EXPECT_FALSE(s->SetRootMotion(true, "no such bone"));
    EXPECT_FALSE(s->HasRootMotion());
    ASSERT_TRUE(s->SetRootMotion(true));
    EXPECT_TRUE(s->HasTranslationTracks());
    s->PlayAnimation(0);
    PLACE place;
    const CBone& root = *s->GetSkeleton().GetBone(0);
    struct ROW
    {
        int frames;   // of 0.05 s, from the start
        vec at;       // where the owner's place stands then
        float degrees; // its heading
    };
    const ROW rows[] = {{10, vec(15, 0, 0), 45.0f}, {20, vec(30, 0, 0), 90.0f}, {40, vec(30, 0, -30), 180.0f}};
    int done = 0;
    for (const ROW& r : rows)
    {
        for (; done < r.frames; ++done)
        {
            s->Update(0.05f);
            place.Apply(s->GetRootMotion());
        }
        SCOPED_TRACE(r.frames);
        EXPECT_NEAR(place.at.x, r.at.x, 1e-2f);
        EXPECT_NEAR(place.at.z, r.at.z, 1e-2f);
        EXPECT_NEAR(place.heading * 180.0f / 3.14159265f, r.degrees, 1e-2f);
        // In place: the root stands over its bind place facing as bound, at the clip's height.
        EXPECT_NEAR(root.World().m[12], 0.0f, 1e-4f);
        EXPECT_NEAR(root.World().m[14], 0.0f, 1e-4f);
        EXPECT_NEAR(root.World().m[0], 1.0f, 1e-4f) << "no turn left about +y";
        EXPECT_NEAR(root.World().m[13], 5.0f * std::sin(3.14159265f * std::fmod(0.05f * static_cast<float>(r.frames), 1.0f)),
                    1e-3f);
    }
    ASSERT_TRUE(s->SetRootMotion(false));
    s->Update(0.05f);
    EXPECT_FALSE(s->HasRootMotion());
    EXPECT_EQ(s->GetRootMotion().yaw, 0.0f);
    EXPECT_GT(std::fabs(root.World().m[12]), 1.0f) << "off: the root moves in the pose again";
}

// A cross-fade blends the clips' motions by their shares.
TEST(AnimatedSkeleton, RootMotionOfACrossFadeBlendsTheClipsMotions)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(3));
    SaveWalk("east.xqa", vec(30, 0, 0), 0.0f);
    SaveWalk("south.xqa", vec(0, 0, 30), 0.0f);
    s->AddAnimation("east.xqa", 0);
    s->AddAnimation("south.xqa", 0);
    ASSERT_TRUE(s->SetRootMotion(true, "b0"));
    s->PlayAnimation(0);
    s->Update(0.1f);
    s->PlayAnimation(1); // half way after 0.5 s
    for (int i = 0; i < 5; ++i)
        s->Update(0.1f);
    const ROOT_MOTION m = s->GetRootMotion();
    EXPECT_NEAR(m.translation.x, 0.5f * 3.0f, 1e-3f);
    EXPECT_NEAR(m.translation.z, 0.5f * 3.0f, 1e-3f);
    EXPECT_EQ(m.translation.y, 0.0f);
}

TEST(AnimatedSkeleton, PositionTracksDoNotRunInMixedPlayback)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(2));
    ANIM_CLIP clip;
    ANIM_BONE_BLOCK b;
    b.bone_id = 1;
    b.position_keys = {{0, vec(5, 5, 5)}, {30, vec(5, 5, 5)}};
    b.rotation_keys = {{0, vec4(0, 0, 0, 1)}, {30, vec4(0, 0, 0, 1)}};
    clip.bones.push_back(b);
    ASSERT_TRUE(SaveAnimation("m.xqa", clip));
    s->AddAnimation("m.xqa", 0);
    s->PlayAnimation(0);
    s->Update(0.5f);
    EXPECT_VEC_NEAR(s->GetSkeleton().GetBone(1)->Position(), vec(0, 0, 0), 0.0f);
    const auto& track = s->GetAnimation(0)->GetBonesKeyframed()[0];
    EXPECT_FLOAT_EQ(track.pos_controller->GetLocalTime(), 0.0f);
    EXPECT_FLOAT_EQ(track.rot_controller->GetLocalTime(), 0.5f);
    EXPECT_TRUE(track.rot_controller->IsPassive());
}

TEST(AnimatedSkeleton, BadClipFilesStillJoinWithoutTracks)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(2));
    SaveClip("good.xqa", {0, 1}, AxisAngle(vec(0, 1, 0), 30));
    std::string bytes = ClipBytes(
        []
        {
            ANIM_CLIP c;
            c.bones.push_back(RotationBlock(0, {0, 30}, vec4(0, 0, 0, 1)));
            return c;
        }());
    ASSERT_TRUE(SaveBytes("cut.xqa", bytes.substr(0, bytes.size() - 3)));
    s->AddAnimation("missing.xqa", 0);
    s->AddAnimation("cut.xqa", 0);
    s->AddAnimation("good.xqa", 0);
    ASSERT_EQ(s->GetAnimationCount(), 3);
    EXPECT_TRUE(s->GetAnimation(0)->GetBonesKeyframed().empty());
    EXPECT_TRUE(s->GetAnimation(1)->GetBonesKeyframed().empty());
    s->PlayAnimation(0);
    s->Update(0.1f);
    ExpectIdentity(s->GetSkinningMatrices()[1]);
    s->PlayAnimation(2);
    for (int i = 0; i < 12; ++i)
        s->Update(0.1f);
    EXPECT_QUAT_NEAR(s->GetSkeleton().GetBone(1)->Rotation(), Restored(AxisAngle(vec(0, 1, 0), 30)),
                     kFloatTolerance);
    const std::string log = ReadLog(dir);
    EXPECT_NE(log.find("<!> Animation file missing.xqa not found. <>"), std::string::npos);
    EXPECT_NE(log.find("<!> Animation file cut.xqa"), std::string::npos);
}

TEST(AnimatedSkeleton, TruncatedBoneRecordsAreReported)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(3), 5);
    EXPECT_FALSE(s->IsLoaded());
    EXPECT_EQ(s->GetSkeleton().GetBoneCount(), 3u);
    s->Update(0.1f);
    s->GetSkinningMatrices();
    EXPECT_EQ(skinning_count, 3);
}

TEST(AnimatedSkeleton, DestructionOrder)
{
    TempDir dir;
    {
        auto s = MakeSkeleton(Chain(2));
        SaveClip("a.xqa", {0, 1}, AxisAngle(vec(0, 1, 0), 30));
        s->AddAnimation("a.xqa", 0);
        s->AddAnimation("a.xqa", 3);
        s->PlayAnimation(0);
        s->Update(0.1f);
    }
    const std::string log = ReadLog(dir);
    const size_t track = log.rfind("<#> Destroying Controller - a.xqa_b1_RotCnt (CControllerGraph) <>");
    const size_t clip = log.rfind("<#> Destroying Controller - a.xqa (CControllerSkeletalAnimation) <>");
    const size_t release = log.find("<#> Skeleton release <>");
    ASSERT_NE(track, std::string::npos) << log;
    ASSERT_NE(clip, std::string::npos);
    ASSERT_NE(release, std::string::npos);
    EXPECT_LT(track, clip);
    EXPECT_LT(clip, release);
    EXPECT_EQ(CountOccurrences(log, "(CControllerSkeletalAnimation) <>"), 4u); // two created, two destroyed
    EXPECT_EQ(CountOccurrences(log, "<#> Skeleton release <>"), 1u);
}

// The frame tests below run under every instruction set (each path of the products and sines).
class AnimatedSkeletonPerSet : public PerInstructionSet
{
};

// The per-frame step must give exactly what the formulas give, step by step in single precision:
// track clocks, loop, slerp evaluation, the weight budget, pose, world and skinning products. Pins
// the results against changes made for speed.
TEST_P(AnimatedSkeletonPerSet, UpdateMatchesTheFormulasExactly)
{
    TempDir dir;
    std::vector<BONE_RECORD> bones = {{"root", -1, vec(0, 90, 0), AxisAngle(vec(0, 1, 0), 20)},
                                      {"spine", 0, vec(0, 10, 2), AxisAngle(vec(1, 0, 0), -15)},
                                      {"arm", 1, vec(5, 0, 0), AxisAngle(vec(0, 0, 1), 35)},
                                      {"head", 1, vec(0, 8, 0), vec4(0, 0, 0, 1)}};
    auto s = MakeSkeleton(bones);
    for (int c = 0; c < 2; ++c)
    {
        ANIM_CLIP clip;
        const float length = c == 0 ? 30.0f : 20.0f;
        for (int b = 0; b < 4; ++b)
        {
            ANIM_BONE_BLOCK block;
            block.bone_id = b;
            for (int k = 0; k <= 10; ++k)
            {
                const float angle =
                    50.0f * std::sin(0.7f * static_cast<float>(k) + static_cast<float>(b + 3 * c));
                block.rotation_keys.push_back({length * static_cast<float>(k) / 10.0f,
                                               AxisAngle(vec(1, 0.5f * static_cast<float>(b), 0.3f), angle)});
            }
            clip.bones.push_back(block);
        }
        ASSERT_TRUE(SaveAnimation(c == 0 ? "a.xqa" : "b.xqa", clip));
    }
    s->AddAnimation("a.xqa", 0);
    s->AddAnimation("b.xqa", 0);
    s->PlayAnimation(0);
    s->PlayAnimation(1);

    const float dt = 1.0f / 60.0f;
    float clock[2][4] = {};
    CSkeleton& sk = s->GetSkeleton();
    for (int frame = 0; frame < 100; ++frame)
    {
        if (frame == 70)
            s->PlayAnimation(0); // a second cross-fade, back to the first clip
        s->Update(dt);
        const float w[2] = {s->GetChannel(0)->GetWeight(0), s->GetChannel(0)->GetWeight(1)};
        mat4 world[4];
        for (int b = 0; b < 4; ++b)
        {
            // Equal priorities: the clips in the order added, out of a budget of 1.
            vec4 result;
            bool first = true;
            float remaining = 1.0f;
            for (int c = 0; c < 2 && remaining >= 0.0f; ++c)
            {
                const float e = remaining - w[c] >= 0.0f ? w[c] : remaining;
                remaining -= w[c];
                if (!(w[c] > 0.0f))
                    continue;
                const CCurveGraph<vec4>* graph = s->GetAnimation(c)->GetBonesKeyframed()[b].rot_graph;
                clock[c][b] += dt * 1.0f;
                if (graph->IsPastEnd(clock[c][b]))
                    clock[c][b] = 0.0f;
                const vec4 v = graph->Evaluate(clock[c][b]);
                if (first)
                    result = v * e;
                else
                    result.Slerp(result, v, e);
                first = false;
            }
            ASSERT_FALSE(first);
            const CBone* bone = sk.GetBone(b);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ((&bone->Rotation().x)[i], (&result.x)[i]) << "frame " << frame << " bone " << b;
            // The pose is built from the blend, the unspent budget given to the identity, at unit
            // length; the bone keeps the blend itself.
            vec4 q = result;
            if (remaining > 0.0f)
                q.w += q.w < 0.0f ? -remaining : remaining;
            const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
            mat4 m;
            m.SetRotation(q * (1.0f / std::sqrt(len2)));
            m.SetTranslation(vec(0, 0, 0));
            const mat4 local = bone->BindLocal() * m;
            world[b] = b == 0 ? local : world[bones[static_cast<size_t>(b)].parent] * local;
            const mat4 skin = world[b] * bone->InverseBind();
            for (int i = 0; i < 16; ++i)
            {
                EXPECT_EQ(bone->World().m[i], world[b].m[i]) << "frame " << frame << " bone " << b;
                EXPECT_EQ(bone->Pose().m[i], skin.m[i]) << "frame " << frame << " bone " << b;
            }
        }
        const mat4* skinning = s->GetSkinningMatrices();
        for (int b = 0; b < 4; ++b)
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(skinning[b].m[i], sk.GetBone(b)->Pose().m[i]);
    }
}

// Regression: during a cross-fade the blended rotation is shorter than 1 (the mixer's output, kept
// as it is), and a pose built from it scaled the bone and squashed the limb. The pose takes the
// rotation at unit length, so every skinning matrix keeps unit columns throughout the fade.
TEST_P(AnimatedSkeletonPerSet, CrossFadeKeepsSkinningMatricesAtUnitScale)
{
    TempDir dir;
    auto s = MakeSkeleton(Chain(3));
    SaveClip("walk.xqa", {1, 2}, AxisAngle(vec(0, 1, 0), 10));
    SaveClip("run.xqa", {1, 2}, AxisAngle(vec(1, 0, 0), 150));
    s->AddAnimation("walk.xqa", 0);
    s->AddAnimation("run.xqa", 0);
    s->PlayAnimation(0);
    s->Update(0.05f);
    s->PlayAnimation(1);
    float shortest = 1.0f;
    for (int frame = 0; frame < 25; ++frame)
    {
        s->Update(0.05f);
        const vec4 q = s->GetSkeleton().GetBone(1)->Rotation();
        shortest = std::min(shortest, std::sqrt(Dot4(q, q)));
        const mat4* skin = s->GetSkinningMatrices();
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c)
            {
                const float* col = skin[b].m + 4 * c;
                const float length = std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]);
                EXPECT_NEAR(length, 1.0f, kFloatTolerance)
                    << "frame " << frame << " bone " << b << " column " << c;
            }
    }
    EXPECT_LT(shortest, 0.9f); // the blend itself is not renormalised
}

namespace
{
// The ways a frame runs a skeleton: the one pass over runs of bones with the same inputs, the one
// pass over bones with inputs of their own (a clip that never plays animates one bone more), and the
// three steps (a skeleton with a bone removed).
struct FRAME_PATH
{
    const char* name;
    bool otherInputs;
    bool threeSteps;
};
const FRAME_PATH kFramePaths[] = {{"uniform runs", false, false},
                                  {"bones with inputs of their own", true, false},
                                  {"three steps", false, true}};

// Bones turned 40 degrees in their bind pose, and a leaf that no clip animates. Short bones, so that
// the rounding of world * inverse_bind in the translations stays well below 1e-6.
std::vector<BONE_RECORD> TurnedBones()
{
    return {{"root", -1, vec(0, 0.9f, 0), AxisAngle(vec(0, 1, 0), 40)},
            {"spine", 0, vec(0, 0.1f, 0.02f), AxisAngle(vec(1, 0, 0), 40)},
            {"arm", 1, vec(0.05f, 0, 0), AxisAngle(vec(0, 0, 1), -40)},
            {"hand", 2, vec(0.04f, 0, 0), AxisAngle(vec(1, 1, 0), 40)},
            {"leaf", 3, vec(0.01f, 0, 0), vec4(0, 0, 0, 1)}};
}

// A skeleton of TurnedBones with clip 0 ("a.xqa", rotation q on bones 0-3) on channel 0 and, for
// otherInputs, clip 1 on channel 1 animating bone 1 only; never played.
std::unique_ptr<CAnimatedSkeleton> TurnedSkeletonWithClips(const FRAME_PATH& path, const vec4& q)
{
    auto s = MakeSkeleton(TurnedBones());
    SaveClip("a.xqa", {0, 1, 2, 3}, q);
    SaveClip("b.xqa", {1}, AxisAngle(vec(0, 0, 1), 90));
    s->AddAnimation("a.xqa", 0);
    if (path.otherInputs)
        s->AddAnimation("b.xqa", 1);
    if (path.threeSteps)
        s->GetSkeleton().RemoveBone(s->GetSkeleton().GetBone(4));
    return s;
}

// The largest distance of bones 0-3's skinning matrices from the identity, element by element.
float DistanceFromBindPose(CAnimatedSkeleton& s)
{
    const mat4* skin = s.GetSkinningMatrices();
    float d = 0.0f;
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 16; ++i)
            d = std::max(d, std::fabs(skin[b].m[i] - mat4().m[i]));
    return d;
}

// The angle by which the root's skinning matrix turns (the root's change from its bind pose).
float RootTurn(CAnimatedSkeleton& s)
{
    const mat4& m = s.GetSkinningMatrices()[0];
    const float c = (m.m[0] + m.m[5] + m.m[10] - 1.0f) / 2.0f;
    return std::acos(std::min(1.0f, std::max(-1.0f, c)));
}

void ExpectUnitColumns(CAnimatedSkeleton& s, const std::string& where)
{
    const mat4* skin = s.GetSkinningMatrices();
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < 3; ++c)
        {
            const float* col = skin[b].m + 4 * c;
            EXPECT_NEAR(std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]), 1.0f, kFloatTolerance)
                << where << " bone " << b << " column " << c;
        }
}
} // namespace

// Regression: the loader set each bone's animated rotation to its bind rotation, which the pose
// applies inside the bind frame: as soon as clips were loaded (none playing yet) every bone with a
// bind rotation was turned twice and the figure crumpled. The animated rotation starts as the
// identity, so the skinning matrices stay the identity until a clip plays.
TEST_P(AnimatedSkeletonPerSet, ClipsLoadedAndNonePlayingKeepTheBindPose)
{
    for (const FRAME_PATH& path : kFramePaths)
    {
        SCOPED_TRACE(path.name);
        TempDir dir;
        auto s = TurnedSkeletonWithClips(path, AxisAngle(vec(0, 1, 0), 120));
        for (int b = 0; b < 4; ++b)
            EXPECT_QUAT_NEAR(s->GetSkeleton().GetBone(b)->Rotation(), vec4(0, 0, 0, 1), 0.0f);
        for (int frame = 0; frame < 3; ++frame)
        {
            s->Update(0.1f);
            EXPECT_LE(DistanceFromBindPose(*s), 1e-6f) << "frame " << frame;
        }
    }
}

// Regression: the pose takes the blend at unit length (so a cross-fade keeps its limbs), which made a
// stop on a channel with nothing beneath it keep the clip's pose at full strength while the weight
// fell, and then freeze it. The budget the fading clip leaves goes to the bind pose: the figure
// returns to it over the second of the fade, at unit scale, while the mixer's output stays the
// described blend (the clip's rotation times its weight).
TEST_P(AnimatedSkeletonPerSet, StopFadesToTheBindPoseOverOneSecond)
{
    const vec4 q = AxisAngle(vec(0.6f, 0.8f, 0), 120);
    for (const FRAME_PATH& path : kFramePaths)
    {
        SCOPED_TRACE(path.name);
        TempDir dir;
        auto s = TurnedSkeletonWithClips(path, q);
        s->PlayAnimation(0);
        s->Update(0.1f);
        EXPECT_GT(DistanceFromBindPose(*s), 0.5f) << "the clip turns the bones";
        float before = RootTurn(*s);
        EXPECT_NEAR(before, 120.0f * 3.14159265f / 180.0f, 1e-3f);
        s->StopChannel(0);
        int frame = 0;
        for (; frame < 12 && DistanceFromBindPose(*s) > 1e-6f; ++frame)
        {
            s->Update(0.1f);
            const float weight = s->GetChannel(0)->GetWeight(0);
            const float now = RootTurn(*s);
            const std::string where = "frame " + std::to_string(frame);
            EXPECT_LT(now, before) << where << ": the pose moves towards the bind pose";
            ExpectUnitColumns(*s, where);
            if (weight > 0.0f)
            {
                SCOPED_TRACE(where);
                EXPECT_QUAT_NEAR(s->GetSkeleton().GetBone(2)->Rotation(), Restored(q) * weight, kFloatTolerance);
            }
            before = now;
        }
        EXPECT_LE(frame, 11) << "the fade takes one second";
        EXPECT_LE(DistanceFromBindPose(*s), 1e-6f);
        s->Update(0.1f); // and stays there
        EXPECT_LE(DistanceFromBindPose(*s), 1e-6f);
    }
}

// The one-pass frame (reset, mixing and matrices fused) and the three steps it stands for give the
// same matrices bit for bit: a skeleton whose last bone (a leaf) was removed runs the three steps.
TEST_P(AnimatedSkeletonPerSet, OnePassFrameEqualsTheThreeSteps)
{
    TempDir dir;
    auto fused = MakeSkeleton(Chain(4));
    auto stepped = MakeSkeleton(Chain(4));
    SaveClip("a.xqa", {0, 1, 2}, AxisAngle(vec(0, 1, 0), 40));
    SaveClip("b.xqa", {1, 2, 3}, AxisAngle(vec(1, 0, 1), -70));
    for (auto* s : {fused.get(), stepped.get()})
    {
        s->AddAnimation("a.xqa", 0);
        s->AddAnimation("b.xqa", 0);
        s->PlayAnimation(0);
        s->PlayAnimation(1);
    }
    stepped->GetSkeleton().RemoveBone(stepped->GetSkeleton().GetBone(3));
    for (int frame = 0; frame < 80; ++frame)
    {
        fused->Update(0.02f);
        stepped->Update(0.02f);
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < 16; ++i)
            {
                const float x = fused->GetSkeleton().GetBone(b)->Pose().m[i];
                const float y = stepped->GetSkeleton().GetBone(b)->Pose().m[i];
                ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "frame " << frame << " bone " << b;
            }
    }
}

namespace
{
// One randomised run for the test below: clips on the given channels (clips on channel 0 animate
// every bone, the others groups of bones), most tracks of a clip keyed at the same times (as
// exported clips are) and some at times of their own, the bone blocks of clip reversedClip in
// reverse order (its tracks then do not lie side by side in bone order); plays, stops, replays, speed changes
// of a whole clip and of single tracks, end modes STOP and RANDOM (both skeletons draw the same random
// numbers in the same order). Rotations, poses and every track's clock and state bit for bit.
// anyKeys: rotations drawn from the whole sphere of unit quaternions (blends then meet inputs on the
// far side and take the shorter arc), and bone 3 and every identityEvery-th bone after it holding
// the identity in every clip (blends there meet equal rotations: the slerp's linear branch).
// One of the bone's tracks: its rotation track, or now and then (and where it has no other) its
// position track.
CController* TrackOf(const CControllerSkeletalAnimation::BONE_KEYFRAMED& entry, unsigned r)
{
    if (!entry.rot_controller || (entry.pos_controller && r % 3 == 0))
        return entry.pos_controller;
    return entry.rot_controller;
}

void ExpectOnePassFramesEqualTheThreeSteps(const std::vector<int>& channelOf, int boneCount, int reversedClip,
                                           unsigned seed, int frameCount, bool anyKeys = false,
                                           int identityEvery = 1000, bool masks = false, bool additive = false,
                                           bool translations = false, bool rootMotion = false)
{
    TempDir dir;
    std::mt19937 rng(seed);
    // The last bone is a leaf no clip animates, which the stepped skeleton drops.
    std::vector<BONE_RECORD> bones;
    for (int b = 0; b < boneCount; ++b)
        bones.push_back(
            {"b" + std::to_string(b), b == 0 ? -1 : (b < 5 ? b - 1 : (b % 4 == 0 ? 2 : b - 1)),
             vec(0.3f * static_cast<float>(b % 4), 1.5f, 0.2f),
             AxisAngle(vec(1, 0.3f * static_cast<float>(b % 3), 0.5f), 7.0f * static_cast<float>(b))});
    auto fused = MakeSkeleton(bones);
    auto stepped = MakeSkeleton(bones);

    std::uniform_real_distribution<float> angle(-170.0f, 170.0f), unit(0.0f, 1.0f);
    for (size_t c = 0; c < channelOf.size(); ++c)
    {
        std::vector<float> shared{0.0f};
        for (int k = 1; k < 12; ++k)
            shared.push_back(shared.back() + static_cast<float>(rng() % 6 == 0 ? 0 : 1 + rng() % 9));
        ANIM_CLIP clip;
        for (int b = 0; b < boneCount - 1; ++b)
        {
            if (channelOf[c] > 0 && (b / 4 + static_cast<int>(c)) % 3 != 0) // groups of bones
                continue;
            ANIM_BONE_BLOCK block;
            block.bone_id = b;
            std::vector<float> frames = shared;
            if (b % 5 == 4) // keys of its own: other times, another count
                for (float& f : frames)
                    f = f * 1.25f + 1.0f;
            for (float f : frames)
            {
                vec4 q = AxisAngle(vec(unit(rng), unit(rng), unit(rng) + 0.1f), angle(rng));
                if (anyKeys && b % identityEvery == 3)
                    q = vec4(0, 0, 0, 1);
                else if (anyKeys)
                {
                    std::normal_distribution<float> n(0.0f, 1.0f);
                    q = vec4(n(rng), n(rng), n(rng), n(rng));
                    q = q * (1.0f / std::sqrt(Dot4(q, q)));
                }
                block.rotation_keys.push_back({f, q});
                if (translations && b % 3 != 1)
                    block.position_keys.push_back({f, vec(angle(rng), angle(rng), angle(rng)) * 0.01f});
            }
            if (translations && b % 7 == 5) // a bone moved by its position only
                block.rotation_keys.clear();
            clip.bones.push_back(block);
        }
        if (static_cast<int>(c) == reversedClip) // bone blocks from the last bone to the first
            std::reverse(clip.bones.begin(), clip.bones.end());
        const std::string name = "clip" + std::to_string(c) + ".xqa";
        ASSERT_TRUE(SaveAnimation(name.c_str(), clip));
        for (auto* s : {fused.get(), stepped.get()})
            s->AddAnimation(name, channelOf[c]);
    }
    stepped->GetSkeleton().RemoveBone(stepped->GetSkeleton().GetBone(boneCount - 1));
    for (auto* s : {fused.get(), stepped.get()})
    {
        s->SetTranslationTracks(translations);
        ASSERT_TRUE(!rootMotion || s->SetRootMotion(true));
    }
    for (auto* s : {fused.get(), stepped.get()})
    {
        s->GetAnimation(3 % static_cast<int>(channelOf.size()))->SetEndMode(CController::STOP);
        s->GetAnimation(5 % static_cast<int>(channelOf.size()))->SetEndMode(CController::RANDOM);
        s->PlayAnimation(0);
        s->PlayAnimation(1);
    }

    const int clips = static_cast<int>(channelOf.size());
    std::uniform_real_distribution<float> dtOf(0.0f, 0.05f);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        const unsigned r = rng() % 1000;
        const int c = static_cast<int>(rng() % static_cast<unsigned>(clips));
        const float speed = 0.5f + unit(rng);
        const size_t nth = rng() % 4;
        // Now and then a channel's mask changes: zeros, partial weights and ones, or none.
        std::vector<float> mask;
        if (masks && r >= 75 && r < 90 && r % 5 != 0)
            for (int b = 0; b < boneCount; ++b)
            {
                const float values[] = {0.0f, 0.4f, 1.0f, unit(rng)};
                mask.push_back(values[rng() % 4]);
            }
        for (auto* s : {fused.get(), stepped.get()})
        {
            if (translations && r >= 105 && r < 110) // off and on again
                s->SetTranslationTracks(r % 2 == 0);
            else if (additive && r >= 90 && r < 105) // on (from the clips' own first frames or clip 0's) or off
                ASSERT_TRUE(s->SetChannelAdditive(channelOf[static_cast<size_t>(c)], r % 3 != 0, r % 2 == 0 ? 0 : -1));
            else if (masks && r >= 75 && r < 90)
                ASSERT_TRUE(s->SetChannelMask(channelOf[static_cast<size_t>(c)], mask));
            else if (r < 40)
                s->PlayAnimation(c);
            else if (r < 50)
                s->StopChannel(channelOf[static_cast<size_t>(c)]);
            else if (r < 55)
            {
                s->GetAnimation(c)->Reset(true);
                s->GetAnimation(c)->SetState(CController::WAITING);
            }
            else if (r < 60)
                s->GetAnimation(c)->SetSpeed(speed);
            else if (r < 65) // one track leaves its clip's clock
            {
                const auto& entries = s->GetAnimation(c)->GetBonesKeyframed();
                if (nth < entries.size())
                    TrackOf(entries[nth], r)->SetSpeed(speed);
            }
            else if (r < 75) // one track stops or sleeps on its own (its share takes the value before it)
            {
                const auto& entries = s->GetAnimation(c)->GetBonesKeyframed();
                const int states[] = {CController::FINISHED, CController::WAITING, CController::SLEEPING,
                                      CController::ACTIVE};
                if (nth < entries.size())
                    TrackOf(entries[nth], r)->SetState(states[r % 4]);
            }
        }
        const float dt = frame % 97 == 0 ? 0.0f : dtOf(rng);
        std::srand(static_cast<unsigned>(frame));
        fused->Update(dt);
        std::srand(static_cast<unsigned>(frame));
        stepped->Update(dt);

        const ROOT_MOTION mx = fused->GetRootMotion(), my = stepped->GetRootMotion();
        ASSERT_EQ(std::memcmp(&mx, &my, sizeof mx), 0) << "frame " << frame;
        for (int b = 0; b < boneCount - 1; ++b)
        {
            const CBone& x = *fused->GetSkeleton().GetBone(b);
            const CBone& y = *stepped->GetSkeleton().GetBone(b);
            ASSERT_EQ(std::memcmp(&x.Rotation(), &y.Rotation(), sizeof(vec4)), 0)
                << "frame " << frame << " bone " << b;
            ASSERT_EQ(std::memcmp(&x.Position(), &y.Position(), sizeof(vec)), 0)
                << "frame " << frame << " bone " << b;
            ASSERT_EQ(std::memcmp(x.Pose().m, y.Pose().m, sizeof x.Pose().m), 0)
                << "frame " << frame << " bone " << b;
        }
        for (int a = 0; a < clips; ++a)
        {
            const auto& ex = fused->GetAnimation(a)->GetBonesKeyframed();
            const auto& ey = stepped->GetAnimation(a)->GetBonesKeyframed();
            ASSERT_EQ(ex.size(), ey.size());
            for (size_t k = 0; k < ex.size(); ++k)
            {
                const CController* cx[] = {ex[k].rot_controller, ex[k].pos_controller};
                const CController* cy[] = {ey[k].rot_controller, ey[k].pos_controller};
                for (int t = 0; t < 2; ++t)
                {
                    if (!cx[t] || !cy[t])
                    {
                        ASSERT_EQ(cx[t], cy[t]);
                        continue;
                    }
                    const float tx = cx[t]->GetLocalTime(), ty = cy[t]->GetLocalTime();
                    ASSERT_EQ(std::memcmp(&tx, &ty, sizeof tx), 0)
                        << "frame " << frame << " clip " << a << " track " << k << (t ? " position" : " rotation");
                    ASSERT_EQ(cx[t]->GetState(), cy[t]->GetState()) << "frame " << frame;
                }
            }
        }
    }
}
} // namespace

// The one-pass frame against the three steps over long randomised runs: clips on three channels
// (runs of bones with the same inputs and bones with others; with 14 bones the groups of four leave
// bone 12 over, so blends of two or more inputs also come in counts that are not a multiple of four:
// once with rotations from the whole sphere there, once with the identity), and many clips on one
// channel over eighty bones (runs longer than a batch holds).
TEST_P(AnimatedSkeletonPerSet, RandomisedOnePassFramesEqualTheThreeStepsBitForBit)
{
    ExpectOnePassFramesEqualTheThreeSteps({0, 0, 3, 3, 6, 6}, 15, 3, 97531u, 1500);
    ExpectOnePassFramesEqualTheThreeSteps({0, 0, 3, 3, 6, 6}, 14, 3, 24680u, 1500, true, 7);
    ExpectOnePassFramesEqualTheThreeSteps({0, 0, 3, 3, 6, 6}, 14, 3, 13579u, 1500, true, 9);
    ExpectOnePassFramesEqualTheThreeSteps(std::vector<int>(12, 0), 81, -1, 8642u, 400);
}

// The same with per-bone masks on the channels, set, changed and removed during the run.
TEST_P(AnimatedSkeletonPerSet, MaskedChannelsGiveTheThreeStepsBitForBit)
{
    ExpectOnePassFramesEqualTheThreeSteps({0, 0, 3, 3, 6, 6}, 15, 3, 11223u, 1500, false, 1000, true);
    ExpectOnePassFramesEqualTheThreeSteps(std::vector<int>(12, 0), 81, -1, 4455u, 400, false, 1000, true);
}

// The same with additive channels (over blends, masked, and a reference clip's first frame), turned
// on and off during the run.
TEST_P(AnimatedSkeletonPerSet, AdditiveChannelsGiveTheThreeStepsBitForBit)
{
    ExpectOnePassFramesEqualTheThreeSteps({0, 0, 3, 3, 6, 6}, 15, 3, 31337u, 1500, false, 1000, true, true);
    ExpectOnePassFramesEqualTheThreeSteps({0, 0, 3, 3, 6, 6}, 14, 3, 27182u, 1500, true, 7, false, true);
    ExpectOnePassFramesEqualTheThreeSteps(std::vector<int>(12, 0), 81, -1, 16180u, 400, false, 1000, true, true);
}

// The same with translation tracks (bones with position and rotation keys, with positions only and
// with rotations only), masked and additive channels, turned off and on during the run.
TEST_P(AnimatedSkeletonPerSet, TranslationTracksGiveTheThreeStepsBitForBit)
{
    ExpectOnePassFramesEqualTheThreeSteps({0, 0, 3, 3, 6, 6}, 15, 3, 60221u, 1500, false, 1000, true, true, true);
    ExpectOnePassFramesEqualTheThreeSteps(std::vector<int>(12, 0), 81, -1, 14142u, 400, false, 1000, false, false, true);
}

// The same with root motion on (over translation tracks, masks and additive channels).
TEST_P(AnimatedSkeletonPerSet, RootMotionGivesTheThreeStepsBitForBit)
{
    ExpectOnePassFramesEqualTheThreeSteps({0, 0, 3, 3, 6, 6}, 15, 3, 16021u, 1500, false, 1000, true, true, true, true);
}

INSTANTIATE_TEST_SUITE_P(EverySet, AnimatedSkeletonPerSet, ::testing::ValuesIn(kInstructionSets),
                         InstructionSetParamName);
