// The blending stage under every instruction set: each bone's shares folded as its mixer folds them
// (the first times its e, every later one by vec4::Slerp at its e), bit for bit, over bone counts
// that fill lanes partly, bones with different share counts, blends that take the shorter arc and
// blends of equal rotations (the slerp's linear branch); the pose rotation as PoseRotationOfBlend
// gives it; bones mixed alone keep theirs.
#include "anim/frame_blending.h"
#include "anim/frame_fixtures.h"
#include "anim/priority_mixer.h"
#include "support/per_instruction_set.h"
#include "support/same_bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace fixtures;

namespace
{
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
        size_t first, count, positions, stride;
        bool valid;
    };
    for (const ROW& r : {ROW{0, 10, 4, 16, true}, ROW{9, 1, 32, 16, true}, ROW{9, 2, 4, 16, false},
                         ROW{0, 0, 4, 16, false}, ROW{0, 10, 4, 8, false}, ROW{0, 1, 33, 16, false},
                         ROW{0, 10, 4, 80, false}})
    {
        chunk->first_bone = r.first;
        chunk->bone_count = r.count;
        chunk->positions = r.positions;
        chunk->stride = r.stride;
        EXPECT_EQ((BLENDING_JOB{&set, chunk.get()}.Validate()), r.valid) << r.first << " " << r.count;
    }
    EXPECT_FALSE((BLENDING_JOB{nullptr, chunk.get()}.Validate()));
}

// Layers with gaps: a bone's inputs may contribute at any positions (a zero weight or a spent
// budget leaves one out); the first that does sets the blend, the later ones slerp into it.
TEST_P(BlendingJobPerSet, BlendsEqualTheMixersFoldBitForBit)
{
    std::mt19937 rng(21u);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    constexpr size_t kPositions = 5;
    for (size_t n : {1u, 5u, 13u, 37u, 64u})
    {
        FrameFixture f(n);
        auto chunk = std::make_unique<FRAME_CHUNK>();
        FRAME_CHUNK& c = *chunk;
        c.first_bone = 0;
        c.bone_count = n;
        c.positions = kPositions;
        c.stride = (n + 15) / 16 * 16;
        std::fill(c.contributes, c.contributes + kPositions * c.stride / 16, uint16_t{0});
        std::fill(c.contributions, c.contributions + c.stride, 0.0f);
        std::fill(c.unspent, c.unspent + c.stride, 0.0f);
        for (float* row : c.values)
            std::fill(row, row + kPositions * c.stride, 0.0f);
        std::vector<vec4> want_result(n), want_pose(n), rotation_before(n);
        std::vector<bool> mixed(n, false);
        for (size_t b = 0; b < n; ++b)
        {
            f.Bone(b).Rotation() = rotation_before[b] = RandomRotation(rng);
            f.Results()[b] = want_result[b] = vec4(9, 9, 9, 9);
            if (b % 11 == 6) // mixed alone: its walk gave the pose rotation
            {
                f.Entry(b).alone = true;
                want_pose[b] = RandomRotation(rng);
                c.SetPoseRotation(b, want_pose[b]);
                continue;
            }
            c.unspent[b] = b % 3 == 0 ? 0.0f : weight(rng);
            vec4 r;
            size_t count = 0;
            for (size_t j = 0; j < kPositions; ++j)
            {
                const size_t slot = j * c.stride + b;
                c.weight[slot] = weight(rng);                 // e where it does not contribute: unused
                if ((b + j) % 4 == 3 || (b % 5 == 0 && j > 0)) // gaps; bones 0, 5, ... have one input at most
                    continue;
                if (b % 10 == 0)
                    continue; // no contribution at all
                c.contributes[slot / 16] = static_cast<uint16_t>(c.contributes[slot / 16] | 1u << (slot % 16));
                vec4 v = RandomRotation(rng);
                float e = c.weight[slot];
                if (b % 4 == 1 && count == 0)
                    e = c.weight[slot] = 1.0f; // a full first contribution...
                if (b % 4 == 1 && count == 1)
                    v = r; // ...then the same rotation: the linear branch
                if (b % 4 == 2 && count == 1)
                    v = r * -1.0f; // the same rotation from the far side: the shorter arc
                c.SetValue(slot, v);
                if (count == 0)
                    r = v * e;
                else
                    r.Slerp(r, v, e);
                ++count;
            }
            c.contributions[b] = static_cast<float>(count);
            mixed[b] = count > 0;
            if (mixed[b])
                want_result[b] = r;
            want_pose[b] = PoseRotationOfBlend(r, c.unspent[b], mixed[b]);
        }
        const FRAME_SET set = f.View();
        BLENDING_JOB{&set, chunk.get()}.Run();
        for (size_t b = 0; b < n; ++b)
        {
            EXPECT_TRUE(SameBits(f.Results()[b], want_result[b])) << n << " bones, bone " << b;
            EXPECT_TRUE(SameBits(c.PoseRotation(b), want_pose[b])) << n << " bones, bone " << b;
            EXPECT_TRUE(SameBits(f.Bone(b).Rotation(), mixed[b] ? want_result[b] : rotation_before[b]))
                << n << " bones, bone " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, BlendingJobPerSet, ::testing::ValuesIn(kInstructionSets), InstructionSetParamName);
