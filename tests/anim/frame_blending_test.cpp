// The blending stage under every instruction set: each bone's shares folded as its mixer folds them
// (the first times its e, every later one by vec4::Slerp at its e), bit for bit, over bone counts
// that fill lanes partly, bones with different share counts, blends that take the shorter arc and
// blends of equal rotations (the slerp's linear branch); the pose rotation as PoseRotationOfBlend
// gives it; bones mixed alone keep theirs.
#include "anim/frame_blending.h"
#include "anim/frame_fixtures.h"
#include "anim/priority_mixer.h"
#include "support/per_instruction_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace fixtures;

namespace
{
bool SameQuat(const vec4& a, const vec4& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class BlendingJobPerSet : public PerInstructionSet
{
};
} // namespace

TEST(BlendingJob, ValidateRefusesChunksOutsideTheSet)
{
    FrameFixture f(10);
    const FRAME_SET set = f.View();
    auto chunk = std::make_unique<FRAME_CHUNK>();
    struct ROW
    {
        size_t first, count;
        bool valid;
    };
    for (const ROW& r : {ROW{0, 10, true}, ROW{9, 1, true}, ROW{9, 2, false}, ROW{0, 0, false}})
    {
        chunk->first_bone = r.first;
        chunk->bone_count = r.count;
        EXPECT_EQ((BLENDING_JOB{&set, chunk.get()}.Validate()), r.valid) << r.first << " " << r.count;
    }
    EXPECT_FALSE((BLENDING_JOB{nullptr, chunk.get()}.Validate()));
}

TEST_P(BlendingJobPerSet, BlendsEqualTheMixersFoldBitForBit)
{
    std::mt19937 rng(21u);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    for (size_t n : {1u, 5u, 13u, 37u, 64u})
    {
        FrameFixture f(n);
        auto chunk = std::make_unique<FRAME_CHUNK>();
        FRAME_CHUNK& c = *chunk;
        c.first_bone = 0;
        c.bone_count = n;
        c.rounds = 4;
        std::fill(c.weight, c.weight + FRAME_CHUNK::kShares + FRAME_CHUNK::kPad, 0.0f);
        std::fill(c.share_count, c.share_count + FRAME_CHUNK::kBones + FRAME_CHUNK::kPad, 0.0f);
        std::fill(c.unspent, c.unspent + FRAME_CHUNK::kBones + FRAME_CHUNK::kPad, 0.0f);
        std::vector<vec4> want_result(n), want_pose(n), rotation_before(n);
        for (size_t b = 0; b < n; ++b)
        {
            f.Bone(b).Rotation() = rotation_before[b] = RandomRotation(rng);
            f.Results()[b] = vec4(9, 9, 9, 9);
            if (b % 11 == 6) // mixed alone: its walk gave the pose rotation
            {
                f.Entry(b).alone = true;
                c.pose_rotation[b] = want_pose[b] = RandomRotation(rng);
                want_result[b] = vec4(9, 9, 9, 9);
                continue;
            }
            const size_t shares = b % 5; // 0 to 4 shares
            c.share_count[b] = static_cast<float>(shares);
            c.unspent[b] = b % 3 == 0 ? 0.0f : weight(rng);
            vec4 r;
            for (size_t s = 0; s < shares; ++s)
            {
                vec4 v = RandomRotation(rng);
                float e = weight(rng);
                if (b % 4 == 1 && s == 0)
                    e = 1.0f; // a full first share...
                if (b % 4 == 1 && s == 1)
                    v = c.value[b]; // ...then the same rotation: the linear branch
                if (b % 4 == 3 && s == 1)
                    v = c.value[b] * -1.0f; // the same rotation from the far side: the shorter arc
                c.value[s * n + b] = v;
                c.weight[s * n + b] = e;
                if (s == 0)
                    r = v * e;
                else
                    r.Slerp(r, v, e);
            }
            want_result[b] = shares > 0 ? r : vec4(9, 9, 9, 9);
            want_pose[b] = PoseRotationOfBlend(r, c.unspent[b], shares > 0);
        }
        const FRAME_SET set = f.View();
        BLENDING_JOB{&set, chunk.get()}.Run();
        for (size_t b = 0; b < n; ++b)
        {
            EXPECT_TRUE(SameQuat(f.Results()[b], want_result[b])) << n << " bones, bone " << b;
            EXPECT_TRUE(SameQuat(c.pose_rotation[b], want_pose[b])) << n << " bones, bone " << b;
            const bool mixed = !f.Entry(b).alone && b % 5 != 0;
            EXPECT_TRUE(SameQuat(f.Bone(b).Rotation(), mixed ? want_result[b] : rotation_before[b]))
                << n << " bones, bone " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, BlendingJobPerSet, ::testing::ValuesIn(kInstructionSets), InstructionSetParamName);
