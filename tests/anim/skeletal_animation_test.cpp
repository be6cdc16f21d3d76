// CControllerSkeletalAnimation: the clip file (layout, times, skipped blocks, bad bone ids, refusal of
// truncated files and impossible key counts, keys whose time is not finite left out), track names,
// stand-alone playback and forwarding.
#include "anim/skeletal_animation.h"
#include "anim/skeleton_fixtures.h"
#include "support/temp_dir.h"
#include "support/tolerances.h"
#include "support/log_text.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>

using namespace fixtures;

namespace
{
// Compares the 16 floats exactly, without a tolerance, so it suits matrices that both sides reach
// by the same arithmetic. EXPECT keeps the loop going, so a failure lists each differing element.
void ExpectMatEq(const mat4& a, const mat4& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m[i], b.m[i]) << "element " << i;
}

// The tail of the log line, without clip name and key count, so that CountOccurrences can add it
// up over different clips. The tests search for the full line separately where the count matters.
const char* const kDroppedLine = "keys with a time that is not a finite number dropped.";

// The key times in frames that the loader leaves out, one table row each.
struct BAD_TIME
{
    const char* label;
    float frame;
};
const BAD_TIME kBadTimes[] = {
    {"not a number", std::numeric_limits<float>::quiet_NaN()},
    {"plus infinity", std::numeric_limits<float>::infinity()},
    {"minus infinity", -std::numeric_limits<float>::infinity()},
};

// Two animated bones; with bad set, three keys at that time among the good ones (one position key
// of bone 0 between its two good ones, one rotation key of bone 0 first, one of bone 1 last).
// Bone 0's position track ends at 1 s, its rotation track at 0.5 s; bone 1's track at 1 s.
ANIM_CLIP ClipWithBadTimes(bool bad, float frame)
{
    ANIM_CLIP c;
    ANIM_BONE_BLOCK b0;
    b0.bone_id = 0;
    b0.position_keys.push_back({0, vec(0, 0, 0)});
    // The bad key sits between two good ones with a value far off their line, so keeping it would
    // show in the node comparison and in the played position.
    if (bad)
        b0.position_keys.push_back({frame, vec(9, 9, 9)});
    // Frame 30 is 1 s. From x = 0 to x = 3 the position at 0.5 s is 1.5, which the playback check
    // relies on.
    b0.position_keys.push_back({30, vec(3, 0, 0)});
    if (bad)
        b0.rotation_keys.push_back({frame, AxisAngle(vec(1, 0, 0), 90)});
    b0.rotation_keys.push_back({0, vec4(0, 0, 0, 1)});
    b0.rotation_keys.push_back({15, AxisAngle(vec(0, 1, 0), 40)});
    c.bones.push_back(b0);
    ANIM_BONE_BLOCK b1 = RotationBlock(1, {0, 30}, AxisAngle(vec(0, 0, 1), 20));
    // Placed last on purpose: a track whose end time came from this key would have no finite end,
    // and so could neither loop nor finish normally.
    if (bad)
        b1.rotation_keys.push_back({frame, AxisAngle(vec(1, 0, 0), 120)});
    c.bones.push_back(b1);
    return c;
}

// Compares raw bytes, which is stricter than comparing floats: 0 and -0 count as different. The
// sizes are compared first, so memcmp never reads past the shorter array. NODES needs contiguous
// storage with data() and size().
template <typename NODES> bool SameNodes(const NODES& a, const NODES& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

// A three-bone chain to play clips on.
class SkeletalAnimationTest : public ::testing::Test
{
protected:
    // The valid bone ids in these tests are therefore 0, 1 and 2, named b0, b1 and b2. ASSERT in
    // SetUp keeps the test body from running on a skeleton that failed to load.
    void SetUp() override { ASSERT_TRUE(LoadSkeleton(skeleton, Chain(3))); }

    // Writes the clip to path, replacing what was there, and returns the result of Load alone. A
    // failed save is reported by the EXPECT, so a test that expects a refusal can tell the two
    // apart. ASSERT is not possible here because the function returns a value.
    bool LoadClip(CControllerSkeletalAnimation& clip, const ANIM_CLIP& data,
                  const std::string& path = "c.xqa")
    {
        EXPECT_TRUE(SaveAnimation(path.c_str(), data));
        return clip.Load(path);
    }
    // Reads the log afresh at each call. Lines add up over a test, so loops compare counts with an
    // earlier count or search for text that is specific to the round.
    std::string Log() const { return ReadLog(dir); }

    // Declared before the skeleton, so it is constructed first and destroyed last; the relative
    // file names in the tests depend on its folder.
    TempDir dir;
    // The clips get a pointer to this skeleton. They are locals of the test bodies and so are gone
    // before the fixture member is destroyed.
    CSkeleton skeleton;
};
} // namespace

TEST_F(SkeletalAnimationTest, ConstructionAndLogLines)
{
    {
        // The inner scope ends the clip's life before the log is read, otherwise the two
        // destruction lines would not be there yet.
        CControllerSkeletalAnimation clip("walk.xqa", &skeleton);
        EXPECT_EQ(clip.GetState(), CController::ACTIVE);
        EXPECT_STREQ(clip.GetTypeName(), "CControllerSkeletalAnimation");
        ANIM_CLIP data;
        // Rotation keys alone, so the one track to be destroyed is the one with the _RotCnt
        // suffix.
        data.bones.push_back(RotationBlock(1, {0, 30}, vec4(0, 0, 0, 1)));
        ASSERT_TRUE(LoadClip(clip, data, "walk.xqa"));
    }
    const std::string log = Log();
    const size_t created = log.find("<#> Creating Controller - walk.xqa (CControllerSkeletalAnimation) <>");
    const size_t loading = log.find("<#> Loading animation walk.xqa. <>");
    const size_t added = log.find("<#> Added keyframe for bone b1. <>");
    const size_t track = log.find("<#> Destroying Controller - walk.xqa_b1_RotCnt (CControllerGraph) <>");
    const size_t destroyed =
        log.find("<#> Destroying Controller - walk.xqa (CControllerSkeletalAnimation) <>");
    // The positions must be checked against npos before they are compared: npos is the largest
    // size_t, so a missing later line would still satisfy EXPECT_LT.
    ASSERT_NE(created, std::string::npos) << log;
    ASSERT_NE(loading, std::string::npos);
    ASSERT_NE(added, std::string::npos);
    ASSERT_NE(track, std::string::npos);
    ASSERT_NE(destroyed, std::string::npos);
    EXPECT_LT(created, loading);
    EXPECT_LT(loading, added);
    EXPECT_LT(track, destroyed); // the tracks go first
}

TEST_F(SkeletalAnimationTest, ZeroBlocksLoadsAndFinishesAtOnce)
{
    CControllerSkeletalAnimation clip("empty", &skeleton);
    ANIM_CLIP data;
    // A length of 30 frames in the header does not keep the clip running. With no tracks to wait
    // for, the first Update finishes it.
    data.total_time = 30;
    ASSERT_TRUE(LoadClip(clip, data));
    EXPECT_TRUE(clip.GetBonesKeyframed().empty());
    clip.Update(0.1f);
    EXPECT_EQ(clip.GetState(), CController::FINISHED);
}

TEST_F(SkeletalAnimationTest, TracksKeysAndTimes)
{
    CControllerSkeletalAnimation clip("c", &skeleton);
    ANIM_CLIP data;
    ANIM_BONE_BLOCK b;
    b.bone_id = 2;
    b.position_keys = {{0, vec(1, 2, 3)}, {15, vec(4, 5, 6)}};
    // The two tracks have different lengths: positions end at frame 15, rotations at frame 45.
    // That shows that each graph takes its end from its own keys.
    b.rotation_keys = {{0, vec4(0, 0, 0, 0)}, {15, AxisAngle(vec(0, 0, 1), 90)}, {45, vec4(0, 0, 0, 1)}};
    data.bones.push_back(b);
    ASSERT_TRUE(LoadClip(clip, data));
    ASSERT_EQ(clip.GetBonesKeyframed().size(), 1u);
    const auto& e = clip.GetBonesKeyframed()[0];
    EXPECT_EQ(e.bone, skeleton.GetBone(2));
    // ASSERT rather than EXPECT, because the following lines dereference these pointers.
    ASSERT_NE(e.pos_graph, nullptr);
    ASSERT_NE(e.rot_graph, nullptr);
    ASSERT_NE(e.pos_controller, nullptr);
    ASSERT_NE(e.rot_controller, nullptr);
    // The track controllers write straight into the bone's own position and rotation, so the
    // addresses must match, not just the values.
    EXPECT_EQ(e.pos_controller->GetTarget(), &skeleton.GetBone(2)->Position());
    EXPECT_EQ(e.rot_controller->GetTarget(), &skeleton.GetBone(2)->Rotation());
    EXPECT_EQ(e.pos_controller->GetGraph(), e.pos_graph);
    EXPECT_EQ(e.rot_controller->GetGraph(), e.rot_graph);
    // The first part of the name comes from the path given to Load, not from the controller's
    // name, which is "c" here.
    EXPECT_EQ(e.pos_controller->GetName(), "c.xqa_b2_PosCnt");
    EXPECT_EQ(e.rot_controller->GetName(), "c.xqa_b2_RotCnt");

    // Frame 15 is 0.5 s, frame 45 is 1.5 s.
    ASSERT_EQ(e.pos_graph->GetNodeCount(), 2);
    EXPECT_FLOAT_EQ(e.pos_graph->GetNodes()[1].time, 0.5f);
    EXPECT_VEC_NEAR(e.pos_graph->GetNodes()[1].value, vec(4, 5, 6), 0.0f);
    ASSERT_EQ(e.rot_graph->GetNodeCount(), 3);
    EXPECT_FLOAT_EQ(e.rot_graph->GetNodes()[1].time, 0.5f);
    // The end time is that of the last key: frame 45 at 30 frames per second is 1.5 s.
    EXPECT_FLOAT_EQ(e.rot_graph->GetEndTime(), 1.5f);
    // A key stored as (0, 0, 0) is the identity with w restored as -1.
    EXPECT_QUAT_NEAR(e.rot_graph->GetNodes()[0].value, vec4(0, 0, 0, -1), 0.0f);
    // A stored quaternion with w > 0 comes back negated: the same rotation.
    EXPECT_QUAT_NEAR(e.rot_graph->GetNodes()[1].value * -1.0f, AxisAngle(vec(0, 0, 1), 90), kFloatTolerance);
    // The tracks start with the controller defaults and are not passive.
    EXPECT_EQ(e.rot_controller->GetState(), CController::ACTIVE);
    EXPECT_EQ(e.rot_controller->GetEndMode(), CController::LOOP);
    EXPECT_FALSE(e.rot_controller->IsPassive());
}

TEST_F(SkeletalAnimationTest, OnlyOneKindOfTrackAndNegativeCounts)
{
    // Written by hand because the key vectors of ANIM_BONE_BLOCK cannot have a negative size. The
    // order is total time, 16-bit block count, then for each block the bone id, position count,
    // position keys, rotation count and rotation keys. A key is a float frame and three floats.
    CBinaryWriter w;
    w.PutI32(30);
    w.PutU16(2);
    w.PutI32(0); // bone 0: position keys only; the rotation count is negative
    w.PutI32(1);
    w.PutFloat(0);
    w.PutVec(vec(1, 1, 1));
    // A negative count means no keys, just like 0. No key bytes follow it, so the next four bytes
    // must be read as the id of the next block.
    w.PutI32(-5);
    w.PutI32(1); // bone 1: a negative position count, one rotation key
    w.PutI32(-1);
    w.PutI32(1);
    w.PutFloat(0);
    w.PutVec(vec(0, 0, 0));
    ASSERT_TRUE(SaveBytes("c.xqa", w.Str()));
    CControllerSkeletalAnimation clip("c", &skeleton);
    ASSERT_TRUE(clip.Load("c.xqa"));
    ASSERT_EQ(clip.GetBonesKeyframed().size(), 2u);
    const auto& a = clip.GetBonesKeyframed()[0];
    const auto& b = clip.GetBonesKeyframed()[1];
    EXPECT_NE(a.pos_controller, nullptr);
    // A kind without keys leaves both its controller and its graph null, so code that walks the
    // entries has to test before it dereferences.
    EXPECT_EQ(a.rot_controller, nullptr);
    EXPECT_EQ(a.rot_graph, nullptr);
    EXPECT_EQ(b.pos_controller, nullptr);
    EXPECT_EQ(b.pos_graph, nullptr);
    EXPECT_NE(b.rot_controller, nullptr);
}

TEST_F(SkeletalAnimationTest, EmptyBlockIsSkippedAndTheNextOneRead)
{
    CControllerSkeletalAnimation clip("c", &skeleton);
    ANIM_CLIP data;
    ANIM_BONE_BLOCK empty;
    // Both key vectors stay empty, so the block consists of the id and two zero counts. The loader
    // must still move past it correctly to find bone 2.
    empty.bone_id = 1;
    data.bones.push_back(empty);
    data.bones.push_back(RotationBlock(2, {0, 30}, vec4(0, 0, 0, 1)));
    ASSERT_TRUE(LoadClip(clip, data));
    // A block without keys is no error: Load succeeds, logs a line and adds no entry, so an
    // entry's index can differ from its block's index.
    ASSERT_EQ(clip.GetBonesKeyframed().size(), 1u);
    EXPECT_EQ(clip.GetBonesKeyframed()[0].bone, skeleton.GetBone(2));
    EXPECT_NE(Log().find("<!> Bone b1 has no keys in animation c.xqa"), std::string::npos) << Log();
}

TEST_F(SkeletalAnimationTest, UnknownBoneIdFailsKeepingEarlierEntries)
{
    // With three bones, 3 is the first id past the end, -1 lies below the range and 1000000 is far
    // outside it.
    for (int32_t id : {3, -1, 1000000})
    {
        SCOPED_TRACE(id);
        CControllerSkeletalAnimation clip("c", &skeleton);
        ANIM_CLIP data;
        data.bones.push_back(RotationBlock(0, {0}, vec4(0, 0, 0, 1)));
        // The bad block stands between two good ones. Loading stops there, so bone 0 keeps its
        // entry and the valid block for bone 1 is never added.
        data.bones.push_back(RotationBlock(id, {0}, vec4(0, 0, 0, 1)));
        data.bones.push_back(RotationBlock(1, {0}, vec4(0, 0, 0, 1)));
        EXPECT_FALSE(LoadClip(clip, data));
        ASSERT_EQ(clip.GetBonesKeyframed().size(), 1u);
        EXPECT_EQ(clip.GetBonesKeyframed()[0].bone, skeleton.GetBone(0));
        EXPECT_NE(Log().find("<!> Keyframed bone id " + std::to_string(id) +
                             " not found in referenced skeleton. <>"),
                  std::string::npos);
    }
}

TEST_F(SkeletalAnimationTest, MissingFileKeepsOldTracks)
{
    CControllerSkeletalAnimation clip("c", &skeleton);
    ANIM_CLIP data;
    data.bones.push_back(RotationBlock(0, {0}, vec4(0, 0, 0, 1)));
    ASSERT_TRUE(LoadClip(clip, data));
    // A file that cannot be found must leave the loaded tracks untouched, so a failed Load does
    // not always mean an empty clip.
    EXPECT_FALSE(clip.Load("nowhere.xqa"));
    EXPECT_EQ(clip.GetBonesKeyframed().size(), 1u);
    EXPECT_NE(Log().find("<!> Animation file nowhere.xqa not found. <>"), std::string::npos);

    // Loading again replaces the tracks.
    data.bones.push_back(RotationBlock(1, {0}, vec4(0, 0, 0, 1)));
    // The data now holds blocks for bones 0 and 1. Two entries afterwards, not three, show that
    // the old one was replaced and not added to.
    ASSERT_TRUE(LoadClip(clip, data));
    EXPECT_EQ(clip.GetBonesKeyframed().size(), 2u);
}

TEST_F(SkeletalAnimationTest, ClipNameIsThePartAfterTheLastBackslash)
{
    std::filesystem::create_directories("data/anims");
    ANIM_CLIP data;
    data.bones.push_back(RotationBlock(1, {0}, vec4(0, 0, 0, 1)));
    // Saved with forward slashes but loaded with backslashes below, so Load has to find the file
    // under either spelling.
    ASSERT_TRUE(SaveAnimation("data/anims/run.xqa", data));
    ASSERT_TRUE(SaveAnimation("run.xqa", data));
    CControllerSkeletalAnimation nested("data\\anims\\run.xqa", &skeleton);
    CControllerSkeletalAnimation bare("run.xqa", &skeleton);
    ASSERT_TRUE(nested.Load("data\\anims\\run.xqa"));
    ASSERT_TRUE(bare.Load("run.xqa"));
    // Tracks of clips in different folders get the same name when the file names agree, so a track
    // name does not identify a clip's path.
    EXPECT_EQ(nested.GetBonesKeyframed()[0].rot_controller->GetName(), "run.xqa_b1_RotCnt");
    EXPECT_EQ(bare.GetBonesKeyframed()[0].rot_controller->GetName(), "run.xqa_b1_RotCnt");
}

TEST_F(SkeletalAnimationTest, IdentityKeysReproduceTheBindPose)
{
    CControllerSkeletalAnimation clip("c", &skeleton);
    ANIM_CLIP data;
    for (int b = 0; b < 3; ++b)
        data.bones.push_back(RotationBlock(b, {0, 10, 20}, vec4(0, 0, 0, 0)));
    ASSERT_TRUE(LoadClip(clip, data));
    // Gives the bones a known pose first, so that what is compared afterwards comes from this one
    // Update.
    skeleton.ResetPose();
    // 0.25 s is frame 7.5, between the keys at 0 and 10, so the identity has to survive
    // interpolation and not just the reading of a key.
    clip.Update(0.25f);
    // This check must come before UpdateMatrices, which changes Pose(). Up to then Pose() holds
    // the local matrix, which for bones 1 and 2 includes the offset of 1 from the parent.
    for (int b = 0; b < 3; ++b)
        ExpectMatEq(skeleton.GetBone(b)->Pose(), skeleton.GetBone(b)->BindLocal());
    // Afterwards a bone in its bind pose has the identity as its pose. The product over the chain
    // can round, hence the tolerance here and the exact comparison above.
    skeleton.UpdateMatrices();
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(skeleton.GetBone(b)->Pose().m[i], mat4().m[i], kFloatTolerance);
}

TEST_F(SkeletalAnimationTest, StandAloneUpdateWritesPoses)
{
    CControllerSkeletalAnimation clip("c", &skeleton);
    ANIM_CLIP data;
    ANIM_BONE_BLOCK b;
    b.bone_id = 1;
    // The track runs from x = 0 to x = 2 in 1 s, so the update by 0.5 s must give x = 1.
    b.position_keys = {{0, vec(0, 0, 0)}, {30, vec(2, 0, 0)}};
    b.rotation_keys = {{0, vec4(0, 0, 0, 1)}, {30, AxisAngle(vec(0, 1, 0), 90)}};
    data.bones.push_back(b);
    ASSERT_TRUE(LoadClip(clip, data));
    skeleton.ResetPose();
    clip.Update(0.5f);
    CBone* bone = skeleton.GetBone(1);
    EXPECT_VEC_NEAR(bone->Position(), vec(1, 0, 0), kFloatTolerance);
    vec4 half;
    // Built from the keys in the form they have after loading, with w negative. Starting from the
    // (0, 0, 0, 1) given to the writer would have mixed the two signs of the same rotation.
    half.Slerp(vec4(0, 0, 0, -1), QuatFromXYZ(0, -std::sqrt(0.5f), 0), 0.5f);
    EXPECT_QUAT_NEAR(bone->Rotation(), half, kFloatTolerance);
    // The pose takes the rotation at unit length.
    const vec4 q = bone->Rotation();
    mat4 m;
    m.SetRotation(q * (1.0f / std::sqrt(Dot4(q, q))));
    m.SetTranslation(bone->Position());
    // The animated matrix is applied on top of the bone's bind matrix, in this order of factors.
    // The keys are thus offsets from the bind pose, not absolute local transforms.
    ExpectMatEq(bone->Pose(), bone->BindLocal() * m);
    // A bone without an entry keeps the pose ResetPose gave it.
    ExpectMatEq(skeleton.GetBone(2)->Pose(), skeleton.GetBone(2)->BindLocal());
    EXPECT_FLOAT_EQ(clip.GetLocalTime(), 0.0f); // the clip's own clock does not advance
}

TEST_F(SkeletalAnimationTest, StatesAndStopEndMode)
{
    CControllerSkeletalAnimation clip("c", &skeleton);
    ANIM_CLIP data;
    ANIM_BONE_BLOCK b;
    b.bone_id = 0;
    b.position_keys = {{0, vec(0, 0, 0)}, {30, vec(1, 0, 0)}};
    // The rotation track ends at 0.5 s and the position track at 1 s, so one can be finished while
    // the other still runs.
    b.rotation_keys = {{0, vec4(0, 0, 0, 1)}, {15, vec4(0, 0, 0, 1)}};
    data.bones.push_back(b);
    ASSERT_TRUE(LoadClip(clip, data));
    const auto& e = clip.GetBonesKeyframed()[0];

    clip.SetState(CController::WAITING);
    clip.Update(0.1f);
    EXPECT_FLOAT_EQ(e.pos_controller->GetLocalTime(), 0.0f);
    clip.SetState(CController::SLEEPING);
    clip.Update(0.1f);
    // 0.1 and not 0.2: the clip's clock stood still while WAITING and runs while SLEEPING. The
    // tracks advance in neither state.
    EXPECT_FLOAT_EQ(clip.GetLocalTime(), 0.1f);
    EXPECT_FLOAT_EQ(e.pos_controller->GetLocalTime(), 0.0f);

    // Passing true also restores the state, so the clip leaves SLEEPING for ACTIVE and its clock
    // returns to 0.
    clip.Reset(true);
    EXPECT_EQ(clip.GetState(), CController::ACTIVE);
    EXPECT_FLOAT_EQ(clip.GetLocalTime(), 0.0f);
    // The tracks loop by default and would then never finish; the end mode has to reach each of
    // them for the clip to finish.
    clip.SetEndMode(CController::STOP);
    EXPECT_EQ(clip.GetEndMode(), CController::STOP);
    EXPECT_EQ(e.pos_controller->GetEndMode(), CController::STOP);
    EXPECT_EQ(e.rot_controller->GetEndMode(), CController::STOP);
    clip.Update(0.75f); // rotation track (0.5 s) finished, position track (1 s) not
    EXPECT_EQ(e.rot_controller->GetState(), CController::FINISHED);
    EXPECT_EQ(clip.GetState(), CController::ACTIVE);
    // The tracks have now been given 0.75 + 0.5 = 1.25 s, past the 1 s of the position track. The
    // clip finishes with its last running track.
    clip.Update(0.5f);
    EXPECT_EQ(e.pos_controller->GetState(), CController::FINISHED);
    EXPECT_EQ(clip.GetState(), CController::FINISHED);
}

TEST_F(SkeletalAnimationTest, SpeedAndResetAreForwardedToTheTracks)
{
    CControllerSkeletalAnimation clip("c", &skeleton);
    ANIM_CLIP data;
    ANIM_BONE_BLOCK b;
    b.bone_id = 0;
    // Frame 300 is 10 s, long enough that no track reaches its end and loops during the test.
    b.position_keys = {{0, vec(0, 0, 0)}, {300, vec(1, 0, 0)}};
    b.rotation_keys = {{0, vec4(0, 0, 0, 1)}, {300, vec4(0, 0, 0, 1)}};
    data.bones.push_back(b);
    data.bones.push_back(RotationBlock(1, {0, 300}, vec4(0, 0, 0, 1)));
    ASSERT_TRUE(LoadClip(clip, data));
    clip.SetSpeed(2.0f);
    EXPECT_FLOAT_EQ(clip.GetSpeed(), 2.0f);
    // 0.25 s at speed 2 is 0.5 s on the tracks. If both the clip and the track scaled the step, it
    // would be 1 s.
    clip.Update(0.25f);
    for (const auto& e : clip.GetBonesKeyframed())
    {
        // The entry for bone 1 has rotation keys only, so its position controller is null.
        if (e.pos_controller)
        {
            EXPECT_FLOAT_EQ(e.pos_controller->GetLocalTime(), 0.5f);
        }
        EXPECT_FLOAT_EQ(e.rot_controller->GetLocalTime(), 0.5f);
    }
    // The tracks are put into WAITING one by one, so a Reset that changed the clip alone would be
    // caught below.
    for (const auto& e : clip.GetBonesKeyframed())
        e.rot_controller->SetState(CController::WAITING);
    clip.SetState(CController::WAITING);
    clip.Reset(true);
    EXPECT_EQ(clip.GetState(), CController::ACTIVE);
    for (const auto& e : clip.GetBonesKeyframed())
    {
        EXPECT_EQ(e.rot_controller->GetState(), CController::ACTIVE);
        EXPECT_FLOAT_EQ(e.rot_controller->GetLocalTime(), 0.0f);
    }
    clip.Reset(false); // keeps the states
    EXPECT_EQ(clip.GetState(), CController::ACTIVE);
}

TEST_F(SkeletalAnimationTest, EveryTruncationIsRefused)
{
    ANIM_CLIP data;
    ANIM_BONE_BLOCK b;
    b.bone_id = 1;
    b.position_keys = {{0, vec(1, 2, 3)}, {30, vec(4, 5, 6)}};
    b.rotation_keys = {{0, vec4(0, 0, 0, 1)}};
    data.bones.push_back(RotationBlock(0, {0, 15}, vec4(0, 0, 0, 1)));
    data.bones.push_back(b);
    const std::string bytes = ClipBytes(data);
    // 6 bytes of header (total time and block count), then bone id, position count and rotation
    // count at 4 bytes each, then two keys of 16 bytes: 50 bytes in all.
    const size_t firstBlock = 6 + 4 + 4 + 4 + 2 * 16;
    // Runs from the empty file up to one byte short of the full length, so cuts fall inside the
    // header, the counts and the keys as well as exactly between the blocks.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(SaveBytes("cut.xqa", bytes.substr(0, cut)));
        CControllerSkeletalAnimation clip("cut", &skeleton);
        EXPECT_FALSE(clip.Load("cut.xqa"));
        // A refused file still leaves the blocks read completely before the cut: none below 50
        // bytes, one from there on. A caller cannot take a failed Load for an empty clip.
        EXPECT_EQ(clip.GetBonesKeyframed().size(), cut < firstBlock ? 0u : 1u);
        // One message for each refused load: the round for cut = 0 leaves one line, the next two,
        // and so on.
        EXPECT_EQ(CountOccurrences(Log(), "<!> Animation file cut.xqa"), cut + 1);
    }
    // The uncut bytes load, which shows that the refusals above come from the cuts and not from
    // the clip itself.
    ASSERT_TRUE(SaveBytes("whole.xqa", bytes));
    CControllerSkeletalAnimation clip("whole", &skeleton);
    EXPECT_TRUE(clip.Load("whole.xqa"));
    EXPECT_EQ(clip.GetBonesKeyframed().size(), 2u);
}

TEST_F(SkeletalAnimationTest, KeyCountsBeyondTheFileAreRefused)
{
    // At 16 bytes a key, the large counts overflow 32 bits: 0x10000000 * 16 wraps to 0 and
    // 0x10000001 * 16 wraps to 16. A size check done in 32 bits would take such counts for small
    // ones. The count of 3 with two keys written is the plain case, 48 bytes announced and 32
    // present.
    struct Case
    {
        int32_t position_count;
        int32_t rotation_count;
        int keys_written; // rotation keys actually present
        bool loads;
    } cases[] = {
        {0, 2, 2, true},           {0, 3, 2, false},          {0, 0x7fffffff, 2, false},
        {0x7fffffff, 0, 0, false}, {0x10000001, 0, 0, false}, {0, 0x10000000, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position_count << " " << c.rotation_count);
        CBinaryWriter w;
        w.PutI32(30);
        w.PutU16(2);
        w.PutI32(0); // one sound block first
        w.PutI32(0);
        w.PutI32(1);
        w.PutFloat(0);
        w.PutVec(vec(0, 0, 0));
        w.PutI32(1);
        w.PutI32(c.position_count);
        // With a positive position count the file ends right after that count, so not even one of
        // the announced keys is there.
        if (c.position_count == 0)
        {
            w.PutI32(c.rotation_count);
            for (int k = 0; k < c.keys_written; ++k)
            {
                w.PutFloat(static_cast<float>(k));
                w.PutVec(vec(0, 0, 0));
            }
        }
        ASSERT_TRUE(SaveBytes("huge.xqa", w.Str()));
        CControllerSkeletalAnimation clip("huge", &skeleton);
        EXPECT_EQ(clip.Load("huge.xqa"), c.loads);
        // The block for bone 0 is complete in all cases and keeps its entry; the block for bone 1
        // adds the second one only when its count fits the file.
        EXPECT_EQ(clip.GetBonesKeyframed().size(), c.loads ? 2u : 1u);
        if (!c.loads)
        {
            EXPECT_NE(Log().find("<!> Animation file huge.xqa: bone block 1 announces"), std::string::npos);
        }
    }
}

TEST_F(SkeletalAnimationTest, AttachToMixersWithoutTracksOrMixersDoesNothing)
{
    CControllerSkeletalAnimation clip("c", &skeleton);
    float weight = 1.0f;
    // No Load has run, so there are neither tracks nor mixers to connect.
    clip.AttachToMixers(nullptr, &weight, 0); // must not crash
    CControllerSkeletalAnimation orphan("o", nullptr);
    ANIM_CLIP data;
    // Bone 0 exists in the fixture's skeleton, so the refusal comes from the null skeleton and not
    // from the id.
    data.bones.push_back(RotationBlock(0, {0}, vec4(0, 0, 0, 1)));
    ASSERT_TRUE(SaveAnimation("o.xqa", data));
    EXPECT_FALSE(orphan.Load("o.xqa")); // no skeleton: every bone id is unknown
}

TEST_F(SkeletalAnimationTest, KeysWithTimesThatAreNotFiniteAreDroppedAtLoad)
{
    // The same clip without the bad keys serves as the reference; the frame argument is not used
    // when bad is false.
    ASSERT_TRUE(SaveAnimation("clean.xqa", ClipWithBadTimes(false, 0)));
    CControllerSkeletalAnimation clean("clean", &skeleton);
    ASSERT_TRUE(clean.Load("clean.xqa"));
    EXPECT_EQ(CountOccurrences(Log(), kDroppedLine), 0u) << "a clip without such keys says nothing";
    ASSERT_EQ(clean.GetBonesKeyframed().size(), 2u);

    for (const BAD_TIME& bad : kBadTimes)
    {
        SCOPED_TRACE(bad.label);
        // Taken before the load because the rounds share one log; the checks below are relative to
        // it.
        const size_t before = CountOccurrences(Log(), kDroppedLine);
        CControllerSkeletalAnimation clip("c", &skeleton);
        ASSERT_TRUE(LoadClip(clip, ClipWithBadTimes(true, bad.frame)));
        EXPECT_EQ(CountOccurrences(Log(), kDroppedLine), before + 1) << Log();
        // One bad key in each of the three tracks, summed over both bones into a single line for
        // the clip.
        EXPECT_NE(
            Log().find("<!> Animation c.xqa: 3 keys with a time that is not a finite number dropped. <>"),
            std::string::npos)
            << Log();

        // The remaining keys are exactly those of the clip written without the bad ones.
        const auto& entries = clip.GetBonesKeyframed();
        ASSERT_EQ(entries.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            const auto& e = entries[i];
            const auto& c = clean.GetBonesKeyframed()[i];
            EXPECT_EQ(e.bone, c.bone);
            ASSERT_NE(e.rot_graph, nullptr);
            EXPECT_TRUE(SameNodes(e.rot_graph->GetNodes(), c.rot_graph->GetNodes())) << "bone " << i;
            // Bone 1 has no position track in either clip. Comparing the null tests first keeps
            // the check below from dereferencing a null graph on one side.
            ASSERT_EQ(e.pos_graph != nullptr, c.pos_graph != nullptr);
            if (e.pos_graph)
            {
                EXPECT_TRUE(SameNodes(e.pos_graph->GetNodes(), c.pos_graph->GetNodes()));
            }
        }
        // The ends are those of the last good keys: frames 30, 15 and 30. The bad key at the end
        // of bone 1's track must not count.
        EXPECT_FLOAT_EQ(entries[0].pos_graph->GetEndTime(), 1.0f);
        EXPECT_FLOAT_EQ(entries[0].rot_graph->GetEndTime(), 0.5f);
        EXPECT_FLOAT_EQ(entries[1].rot_graph->GetEndTime(), 1.0f);

        // Played stand-alone, the tracks loop at their last good key: past 1 s the position track
        // starts again at time 0 and writes its first key.
        skeleton.ResetPose();
        clip.Update(0.5f);
        CBone* bone = skeleton.GetBone(0);
        EXPECT_VEC_NEAR(bone->Position(), vec(1.5f, 0, 0), kFloatTolerance);
        // The position track has been given 1.25 s and is 1 s long. It restarts at exactly 0; the
        // 0.25 s beyond the end is not carried over.
        clip.Update(0.75f);
        EXPECT_FLOAT_EQ(entries[0].pos_controller->GetLocalTime(), 0.0f);
        EXPECT_VEC_NEAR(bone->Position(), vec(0, 0, 0), 0.0f);
        EXPECT_FLOAT_EQ(entries[1].rot_controller->GetLocalTime(), 0.0f);
        EXPECT_QUAT_NEAR(skeleton.GetBone(1)->Rotation(), clean.GetBonesKeyframed()[1].rot_graph->Evaluate(0),
                         0.0f);

        // With the end mode STOP the clip finishes once every track has passed its last good key.
        CControllerSkeletalAnimation stopping("s", &skeleton);
        ASSERT_TRUE(stopping.Load("c.xqa"));
        stopping.SetEndMode(CController::STOP);
        // A single step beyond the 1 s end of the longest tracks. An end time of infinity or not a
        // number would never be passed, and the clip would stay ACTIVE.
        stopping.Update(1.25f);
        EXPECT_EQ(stopping.GetState(), CController::FINISHED);
        // The keys are shared with the first clip, the line is written for each clip.
        EXPECT_EQ(CountOccurrences(Log(), kDroppedLine), before + 2);
    }
}

TEST_F(SkeletalAnimationTest, TrackWhoseKeysAreAllNotFiniteIsNoTrack)
{
    // The same clip with key counts of 0: bone 0 has no position track, bone 1 no keys at all (its
    // block is skipped), bone 2 a rotation track.
    ANIM_CLIP none;
    none.bones.push_back(RotationBlock(0, {0, 30}, AxisAngle(vec(0, 1, 0), 30)));
    ANIM_BONE_BLOCK empty;
    empty.bone_id = 1;
    none.bones.push_back(empty);
    none.bones.push_back(RotationBlock(2, {0, 15}, AxisAngle(vec(1, 0, 0), 10)));
    ASSERT_TRUE(SaveAnimation("none.xqa", none));
    CControllerSkeletalAnimation reference("none", &skeleton);
    ASSERT_TRUE(reference.Load("none.xqa"));
    // Two entries for three blocks, because bone 1 has no keys. Entry 1 therefore belongs to bone
    // 2.
    ASSERT_EQ(reference.GetBonesKeyframed().size(), 2u);

    for (const BAD_TIME& bad : kBadTimes)
    {
        SCOPED_TRACE(bad.label);
        ANIM_CLIP data = none;
        // Bone 0 gets a position track made of bad keys alone while its good rotation keys stay,
        // so one kind must vanish without taking the other with it.
        data.bones[0].position_keys = {{bad.frame, vec(1, 2, 3)}, {bad.frame, vec(4, 5, 6)}};
        data.bones[1].position_keys = {{bad.frame, vec(1, 0, 0)}};
        data.bones[1].rotation_keys = {{bad.frame, vec4(0, 0, 0, 1)}, {bad.frame, vec4(0, 0, 0, 1)}};
        const size_t skipped = CountOccurrences(Log(), "<!> Bone b1 has no keys in animation c.xqa");
        CControllerSkeletalAnimation clip("c", &skeleton);
        ASSERT_TRUE(LoadClip(clip, data));
        // 2 position keys of bone 0 plus 1 position and 2 rotation keys of bone 1 make 5.
        EXPECT_NE(
            Log().find("<!> Animation c.xqa: 5 keys with a time that is not a finite number dropped. <>"),
            std::string::npos)
            << Log();
        // A block that loses all its keys is treated like one written without any, including the
        // log line. The reference clip logged its own skip under none.xqa, so it does not enter
        // this count.
        EXPECT_EQ(CountOccurrences(Log(), "<!> Bone b1 has no keys in animation c.xqa"), skipped + 1);
        const auto& entries = clip.GetBonesKeyframed();
        ASSERT_EQ(entries.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            const auto& e = entries[i];
            const auto& r = reference.GetBonesKeyframed()[i];
            EXPECT_EQ(e.bone, r.bone);
            // A track without usable keys must be absent, not present with an empty graph, because
            // other code tells by the null pointer whether a bone has that kind of track.
            EXPECT_EQ(e.pos_graph, nullptr);
            EXPECT_EQ(e.pos_controller, nullptr);
            ASSERT_NE(e.rot_graph, nullptr);
            EXPECT_TRUE(SameNodes(e.rot_graph->GetNodes(), r.rot_graph->GetNodes())) << "entry " << i;
        }
    }
}
