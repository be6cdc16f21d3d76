// vec and vec4: exact values of the boundary cases (zero vectors, quarter turns, shortest-arc slerp).
#include "math/vector_math.h"
#include "support/tolerances.h"

#include <cstdlib>
#include <gtest/gtest.h>

// Checks the vector and quaternion helpers against values worked out by hand. Where the arithmetic
// is exact the tolerance is 0, and kFloatTolerance is used once a root or a trigonometric function
// is involved. The tests share no state, except that the last one reseeds the C library's random
// generator for the whole process.
TEST(Vec, DefaultsAndConstruction)
{
    EXPECT_VEC_NEAR(vec(), vec(0, 0, 0), 0.0f);
    EXPECT_VEC_NEAR(vec(2.5f), vec(2.5f, 2.5f, 2.5f), 0.0f);
    vec4 q;
    EXPECT_EQ(q.x + q.y + q.z + q.w, 0.0f);
}

TEST(Vec, ArithmeticRows)
{
    const vec a(1, 2, 3), b(4, -5, 6);
    EXPECT_VEC_NEAR(a + b, vec(5, -3, 9), 0.0f);
    EXPECT_VEC_NEAR(a - b, vec(-3, 7, -3), 0.0f);
    EXPECT_VEC_NEAR(a * b, vec(4, -10, 18), 0.0f);
    EXPECT_VEC_NEAR(2.0f * a, vec(2, 4, 6), 0.0f);
    EXPECT_VEC_NEAR(a * 2.0f, vec(2, 4, 6), 0.0f);
    EXPECT_VEC_NEAR(-a, vec(-1, -2, -3), 0.0f);
    EXPECT_FLOAT_EQ(Dot(a, b), 4 - 10 + 18);
    vec c = a;
    c += b;
    EXPECT_VEC_NEAR(c, vec(5, -3, 9), 0.0f);
    EXPECT_VEC_NEAR(Cross(vec(1, 0, 0), vec(0, 1, 0)), vec(0, 0, 1), 0.0f);
}

TEST(Vec, NormalizeAndLength)
{
    vec zero;
    EXPECT_VEC_NEAR(zero.Normalize(), vec(0, 0, 0), 0.0f);
    vec v(3, 0, 4);
    EXPECT_FLOAT_EQ(v.Length(), 5.0f);
    EXPECT_VEC_NEAR(v.Normalize(), vec(0.6f, 0, 0.8f), kFloatTolerance);
}

TEST(Vec, Rotations)
{
    vec v(1, 0, 0);
    EXPECT_VEC_NEAR(v.RotateY(90), vec(0, 0, -1), kFloatTolerance);
    vec w(1, 0, 0);
    // The axis has length 2 but the result has length 1, so Rotate must not scale by the axis
    // length.
    EXPECT_VEC_NEAR(w.Rotate(90, vec(0, 0, 2)), vec(0, 1, 0), kFloatTolerance);
    // Rotate about Y agrees with RotateY for any angle.
    for (float angle : {-170.0f, -33.0f, 12.5f, 77.0f, 181.0f})
    {
        vec p(0.3f, -1.2f, 2.0f), q = p;
        EXPECT_VEC_NEAR(p.RotateY(angle), q.Rotate(angle, vec(0, 5, 0)), kFloatTolerance);
    }
}

TEST(Vec4, QuatFromXYZ)
{
    // The expected w is the negative root of s = 1 - x² - y² - z², or 0 when s is below zero. For
    // x = 0.6, s is 0.64 and w is -0.8; for 0.8, 0.8, s is -0.28 and w is 0.
    struct Row
    {
        float x, y, z, w;
    } rows[] = {
        {0, 0, 0, -1.0f},
        {1, 0, 0, 0.0f},
        {0.8f, 0.8f, 0, 0.0f}, // s < 0
        {0.6f, 0, 0, -0.8f},
    };
    for (const Row& r : rows)
    {
        const vec4 q = QuatFromXYZ(r.x, r.y, r.z);
        EXPECT_QUAT_NEAR(q, vec4(r.x, r.y, r.z, r.w), kFloatTolerance);
    }
}

TEST(Vec4, SlerpCases)
{
    const vec4 p(0.2f, 0.4f, 0.4f, 0.8f);
    vec4 r;
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_QUAT_NEAR(r.Slerp(p, p, t), p, kFloatTolerance);
    const vec4 minusP = p * -1.0f;
    // p and -p are the same rotation, so the shortest arc between them has no length and each t
    // gives p.
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_QUAT_NEAR(r.Slerp(p, minusP, t), p, kFloatTolerance);

    // Equal squared lengths of sum and difference: q is not negated.
    EXPECT_QUAT_NEAR(r.Slerp(vec4(0, 0, 0, 1), vec4(0, 0, 1, 0), 0.5f), vec4(0, 0, 0.7071068f, 0.7071068f),
                     kFloatTolerance);

    // End points; at t = 1 the flipped target comes back negated.
    const vec4 a(0, 0, 0, 1), b(0, -0.6f, 0, -0.8f);
    // |a + b|² is 0.4 and |a - b|² is 3.6, so b is negated before blending.
    EXPECT_QUAT_NEAR(r.Slerp(a, b, 0.0f), a, kFloatTolerance);
    EXPECT_QUAT_NEAR(r.Slerp(a, b, 1.0f), b * -1.0f, kFloatTolerance);
}

TEST(Scalar, LerpAndRandomRange)
{
    EXPECT_FLOAT_EQ(Lerp(0.25f, 2.0f, 6.0f), 3.0f);
    EXPECT_VEC_NEAR(Lerp(0.5f, vec(0, 2, 4), vec(2, 4, 8)), vec(1, 3, 6), 0.0f);

    // Equal bounds consume no random number: the sequence after it is unchanged.
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    EXPECT_EQ(RandomRange(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(std::rand(), expected);

    for (int i = 0; i < 2000; ++i)
    {
        const float v = RandomRange(10.0f, 20.0f);
        EXPECT_GE(v, 10.0f);
        EXPECT_LT(v, 20.0f);
    }
}
