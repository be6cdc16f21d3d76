// The pose stage under every instruction set: each bone's pose, world and skinning matrices equal
// BuildPose and mat4's operator* (parent world times pose, world times inverse bind) bit for bit,
// over a tree whose matrices do not commute, rotations of any length (zero included), bones without
// mixer inputs (bind_local as their pose) and a chunk that starts after the first bone.
#include "anim/frame_pose.h"
#include "anim/frame_fixtures.h"
#include "anim/pose_math.h"
#include "support/per_instruction_set.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace fixtures;

namespace
{
mat4 RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> v(-2.0f, 2.0f);
    mat4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = v(rng);
    return m;
}

class PoseJobPerSet : public PerInstructionSet
{
};
} // namespace

TEST(PoseJob, ValidateRefusesChunksOutsideTheSet)
{
    FrameFixture f(70);
    const FRAME_SET set = f.View();
    auto chunk = std::make_unique<FRAME_CHUNK>();
    struct ROW
    {
        size_t first, count;
        bool valid;
    };
    for (const ROW& r : {ROW{0, 64, true}, ROW{0, 65, false}, ROW{69, 1, true}, ROW{69, 2, false}, ROW{3, 0, false}})
    {
        chunk->first_bone = r.first;
        chunk->bone_count = r.count;
        chunk->positions = 1;
        chunk->stride = (r.count + 15) / 16 * 16;
        EXPECT_EQ((POSE_JOB{&set, chunk.get()}.Validate()), r.valid) << r.first << " " << r.count;
    }
}

TEST_P(PoseJobPerSet, MatricesEqualTheScalarProductsBitForBit)
{
    std::mt19937 rng(31u);
    std::uniform_real_distribution<float> v(-3.0f, 3.0f);
    constexpr size_t kCount = 45, kFirst = 7; // the chunk: bones 7 to 44, 38 of them
    std::vector<int> parents(kCount, -1);
    for (size_t b = 1; b < kCount; ++b)
        parents[b] = b % 9 == 0 ? -1 : static_cast<int>(rng() % b);
    FrameFixture f(kCount, parents);
    const FRAME_SET set = f.View(); // the pose stage reads the bones' input counts, set below
    auto chunk = std::make_unique<FRAME_CHUNK>();
    FRAME_CHUNK& c = *chunk;
    c.first_bone = kFirst;
    c.bone_count = kCount - kFirst;
    c.positions = 1;
    c.stride = (c.bone_count + 15) / 16 * 16;
    std::vector<mat4> pose(kCount), world(kCount), skin(kCount);
    for (size_t b = 0; b < kCount; ++b)
    {
        CBone& bone = f.Bone(b);
        bone.SetBindLocal(RandomMatrix(rng));
        bone.SetInverseBind(RandomMatrix(rng));
        bone.Position() = vec(v(rng), v(rng), v(rng));
        bone.World() = world[b] = RandomMatrix(rng); // the earlier chunk's bones: as they are
        f.Entry(b).count = b % 6 == 2 ? 0 : 1;
        if (b < kFirst)
            continue;
        vec4 q = RandomRotation(rng) * (0.5f + v(rng) * v(rng)); // any length
        if (b % 10 == 4)
            q = vec4(0, 0, 0, 0);
        c.SetPoseRotation(b - kFirst, q);
        if (f.Entry(b).count > 0)
            BuildPose(bone.BindLocal(), q, bone.Position(), pose[b]);
        else
            pose[b] = bone.BindLocal();
        world[b] = bone.GetParent() ? world[static_cast<size_t>(parents[b])] * pose[b] : pose[b];
        skin[b] = world[b] * bone.InverseBind();
    }
    POSE_JOB{&set, chunk.get()}.Run();
    for (size_t b = kFirst; b < kCount; ++b)
    {
        EXPECT_TRUE(SameBits(f.Bone(b).World(), world[b])) << "bone " << b;
        EXPECT_TRUE(SameBits(f.Bone(b).Pose(), skin[b])) << "bone " << b;
    }
    // Products that commute would hide an operand swap.
    EXPECT_FALSE(SameBits(world[kFirst + 1] * pose[kFirst + 2], pose[kFirst + 2] * world[kFirst + 1]));
}

// The reference's own edge cases: the rotation at unit length, a zero rotation as it is.
TEST(PoseMath, PoseRotationIsUnitLengthAndLeavesZeroAlone)
{
    const vec4 zero = PoseRotation(vec4(0, 0, 0, 0));
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.w, 0.0f);
    const vec4 half = PoseRotation(vec4(0, 0.3f, 0, 0.4f)); // length 0.5
    EXPECT_NEAR(half.y, 0.6f, 1e-7f);
    EXPECT_NEAR(half.w, 0.8f, 1e-7f);
    mat4 pose;
    BuildPose(mat4(), vec4(0, 0, 0, 0), vec(1, 2, 3), pose); // zero rotation: the identity block
    for (int i : {0, 5, 10})
        EXPECT_EQ(pose.m[i], 1.0f);
    EXPECT_EQ(pose.m[12], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(EverySet, PoseJobPerSet, ::testing::ValuesIn(kInstructionSets), InstructionSetParamName);
