// The batched sines and arc cosines, the slerp graph's per-segment constants and the inlined 4x4
// product: each gives the value of the plain computation bit for bit.
#include "anim/batch_trig.h"
#include "anim/curve_graph_slerp.h"
#include "anim/pose_math.h"
#include "anim/per_instruction_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// The same bits, or both not a number (which NaN a sum of infinities gives may depend on the
// operand order the compiler picks).
bool SameValue(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || SameBits(a, b);
}
float DoubleSin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float DoubleAcos(float x)
{
    return static_cast<float>(std::acos(static_cast<double>(x)));
}
} // namespace

// Under every instruction set: two lanes of SSE2, four of AVX2 with FMA.
class BatchTrigPerSet : public PerInstructionSet
{
};

TEST_P(BatchTrigPerSet, EqualsTheExactValueRoundedToSinglePrecision)
{
    std::mt19937 rng(99u);
    std::uniform_real_distribution<float> angle(0.0f, 2.0f), cosine(-1.0f, 1.0f), near_one(0.99f, 1.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // Edge values (ends of the ranges, tiny, outside them: the scalar path) then random ones; odd
    // counts so the tail paths run too.
    std::vector<float> s = {0.0f, -0.0f, 1e-30f, 1e-7f, 2.0f, std::nextafter(2.0f, 3.0f),
                            3.1f, -2.5f, 100.0f};
    std::vector<float> c = {0.0f, 1.0f, -1.0f, 0.5f, -0.5f, std::nextafter(0.5f, 1.0f), 0.99999994f, 1e-20f};
    for (int i = 0; i < 100001; ++i)
    {
        s.push_back(angle(rng));
        c.push_back(cosine(rng));
    }
    for (int i = 0; i < 20000; ++i) // the blends of nearby rotations
        c.push_back(near_one(rng));
    std::vector<float> out(s.size());
    SinBatch(s.data(), out.data(), s.size());
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_TRUE(SameBits(out[i], DoubleSin(s[i]))) << s[i];
    out.resize(c.size());
    AcosBatch(c.data(), out.data(), c.size());
    for (size_t i = 0; i < c.size(); ++i)
        ASSERT_TRUE(SameBits(out[i], DoubleAcos(c[i]))) << c[i];
    // Outside the domain and not a number: what the library gives.
    EXPECT_TRUE(std::isnan(AcosRounded(1.5f)));
    EXPECT_TRUE(std::isnan(SinRounded(inf)));
    EXPECT_TRUE(std::isnan(SinRounded(std::numeric_limits<float>::quiet_NaN())));
}

INSTANTIATE_TEST_SUITE_P(EverySet, BatchTrigPerSet, ::testing::ValuesIn(kInstructionSets), InstructionSetParamName);

TEST(BatchTrig, SegmentConstantsGiveTheFullSlerpBitForBit)
{
    std::mt19937 rng(5u);
    std::normal_distribution<float> n(0.0f, 1.0f);
    std::vector<CCurveGraphSlerp::GRAPH_NODE> keys;
    vec4 q(0, 0, 0, 1);
    for (int k = 0; k < 60; ++k)
    {
        if (k % 7 != 3) // every seventh key repeats the last: the nearly-equal branch
        {
            q = vec4(n(rng), n(rng), n(rng), n(rng));
            const float len = std::sqrt(Dot4(q, q));
            q = q * (k % 2 ? -1.0f / len : 1.0f / len); // either sign: the shorter-arc flip
        }
        keys.push_back({0.1f * static_cast<float>(k), q});
    }
    CCurveGraphSlerp plain, prepared;
    for (const auto& k : keys)
        plain.AddKey(k.time, k.value);
    prepared.AddKeys(keys);
    ASSERT_FALSE(plain.HasSegmentConstants());
    ASSERT_TRUE(prepared.HasSegmentConstants());
    int cursor = -1;
    for (int i = -10; i < 6200; ++i)
    {
        const float t = 0.001f * static_cast<float>(i);
        const vec4 a = plain.Evaluate(t), b = prepared.EvaluateFrom(t, cursor), c = prepared.Evaluate(t);
        for (int e = 0; e < 4; ++e)
        {
            ASSERT_TRUE(SameBits((&a.x)[e], (&b.x)[e])) << t;
            ASSERT_TRUE(SameBits((&a.x)[e], (&c.x)[e])) << t;
        }
    }
    prepared.AddKey(2.55f, vec4(0, 1, 0, 0)); // a later key: back to the full slerp, same values
    plain.AddKey(2.55f, vec4(0, 1, 0, 0));
    EXPECT_FALSE(prepared.HasSegmentConstants());
    EXPECT_TRUE(SameBits(prepared.Evaluate(2.54f).y, plain.Evaluate(2.54f).y));
}

TEST(PoseMath, InlinedProductsEqualTheMatrixProductBitForBit)
{
    std::mt19937 rng(11u);
    std::uniform_real_distribution<float> v(-3.0f, 3.0f);
    for (int round = 0; round < 2000; ++round)
    {
        mat4 a, b;
        for (int i = 0; i < 16; ++i)
        {
            a.m[i] = v(rng);
            b.m[i] = round % 3 == 0 && i % 4 == 3 ? 0.0f : v(rng);
        }
        const mat4 want = a * b;
        mat4 got;
        MulMat4(a, b, got);
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(SameBits(got.m[i], want.m[i])) << round << " " << i;
        if (ProcessorRuns(INSTRUCTION_SET::AVX2)) // the wide products, where the processor has them
        {
            // The wide product: the world of a bone posed at b under a parent at a.
            const vec4 q(a.m[0], a.m[1], a.m[2], a.m[3]);
            const mat4 identity;
            mat4 wide, skin;
            PoseWorldSkinWide(b, false, q, vec(), &a, identity, wide, skin);
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE(SameBits(wide.m[i], want.m[i])) << round << " " << i << " wide";
            // The wide pose build: the world of a root bone.
            mat4 narrowPose, widePose;
            BuildPose(b, q, vec(a.m[4], a.m[5], a.m[6]), narrowPose);
            PoseWorldSkinWide(b, true, q, vec(a.m[4], a.m[5], a.m[6]), nullptr, identity, widePose, skin);
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE(SameBits(narrowPose.m[i], widePose.m[i])) << round << " " << i << " pose";
            // The whole chain in registers against the steps: pose, world under a parent (or as a
            // root), skinning matrix; and the bind pose alone for a bone without inputs.
            for (int variant = 0; variant < 4; ++variant)
            {
                const bool animated = variant & 1, root = variant & 2;
                mat4 stepPose = b, stepWorld;
                if (animated)
                    BuildPose(b, q, vec(a.m[4], a.m[5], a.m[6]), stepPose);
                if (root)
                    stepWorld = stepPose;
                else
                    MulMat4(a, stepPose, stepWorld);
                MulMat4(stepWorld, want, stepPose);
                mat4 world, pose;
                PoseWorldSkinWide(b, animated, q, vec(a.m[4], a.m[5], a.m[6]), root ? nullptr : &a, want,
                                  world, pose);
                for (int i = 0; i < 16; ++i)
                {
                    ASSERT_TRUE(SameBits(world.m[i], stepWorld.m[i]))
                        << round << " " << i << " chain " << variant;
                    ASSERT_TRUE(SameBits(pose.m[i], stepPose.m[i]))
                        << round << " " << i << " chain " << variant;
                }
            }
        }
        MulMat4(a, b, a); // the result may overwrite an operand
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(SameBits(a.m[i], want.m[i]));
    }
}

// The rotation columns of four poses at once, then the pose and the chain built from them, against
// BuildPose one bone at a time (the chain in AVX2 and in AVX-512 where the processor has them): bit
// for bit, for unit, short, zero and huge rotations.
TEST(PoseMath, RotationColumnsOfFourPosesEqualBuildPoseBitForBit)
{
    std::mt19937 rng(5u);
    std::uniform_real_distribution<float> v(-2.0f, 2.0f);
    for (int round = 0; round < 500; ++round)
    {
        vec4 q[4];
        mat4 bind[4];
        vec position[4];
        for (int l = 0; l < 4; ++l)
        {
            q[l] = vec4(v(rng), v(rng), v(rng), v(rng));
            position[l] = vec(v(rng), v(rng), v(rng));
            for (int i = 0; i < 16; ++i)
                bind[l].m[i] = v(rng);
        }
        if (round % 5 == 1)
            q[round % 4] = vec4(0, 0, 0, 0);
        if (round % 5 == 2)
            q[round % 4] = vec4(3e19f, 3e19f, 0, 1); // its squared length overflows
        const vec4* lanes[4] = {&q[0], &q[1], &q[2], &q[3]};
        __m128 columns[4][3];
        RotationColumns4(lanes, columns);
        for (int l = 0; l < 4; ++l)
        {
            mat4 want, got;
            BuildPose(bind[l], q[l], position[l], want);
            BuildPoseFromColumns(bind[l], columns[l], position[l], got);
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE(SameValue(got.m[i], want.m[i])) << round << " " << l << " " << i;
            // The chain under a parent, and for a root (world is the pose itself).
            mat4 stepWorld, stepPose, rootPose, world, pose;
            MulMat4(bind[(l + 1) % 4], want, stepWorld);
            MulMat4(stepWorld, bind[(l + 2) % 4], stepPose);
            MulMat4(want, bind[(l + 2) % 4], rootPose);
            const auto expect_chain = [&](const mat4& wantWorld, const mat4& wantPose, const char* path)
            {
                for (int i = 0; i < 16; ++i)
                {
                    ASSERT_TRUE(SameValue(world.m[i], wantWorld.m[i]))
                        << path << " " << round << " " << l << " " << i;
                    ASSERT_TRUE(SameValue(pose.m[i], wantPose.m[i]))
                        << path << " " << round << " " << l << " " << i;
                }
            };
            if (ProcessorRuns(INSTRUCTION_SET::AVX2))
            {
                PoseWorldSkinWide(bind[l], columns[l], position[l], &bind[(l + 1) % 4], bind[(l + 2) % 4],
                                  world, pose);
                expect_chain(stepWorld, stepPose, "avx2");
            }
            if (ProcessorRuns(INSTRUCTION_SET::AVX512))
            {
                PoseWorldSkin512(bind[l], columns[l], position[l], &bind[(l + 1) % 4], bind[(l + 2) % 4],
                                 world, pose);
                expect_chain(stepWorld, stepPose, "avx512f");
                PoseWorldSkin512(bind[l], columns[l], position[l], nullptr, bind[(l + 2) % 4], world, pose);
                expect_chain(want, rootPose, "avx512f root");
            }
            if (HasFatalFailure())
                return;
        }
    }
}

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
