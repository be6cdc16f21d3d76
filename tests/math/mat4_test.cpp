// mat4 and the quaternion product: exact values of the boundary cases, and GLM as an independent
// oracle on random inputs.
#include "math/vector_math.h"
#include "support/tolerances.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
glm::mat4 ToGlm(const mat4& a)
{
    return glm::make_mat4(a.m); // both column-major
}

void ExpectMatNear(const mat4& a, const glm::mat4& b, float tol)
{
    const float* g = glm::value_ptr(b);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], g[i], tol) << "element " << i;
}

mat4 RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    mat4 a;
    for (float& e : a.m)
        e = d(rng);
    return a;
}

vec4 RandomUnitQuat(std::mt19937& rng)
{
    std::normal_distribution<float> d(0.0f, 1.0f);
    vec4 q(d(rng), d(rng), d(rng), d(rng));
    const float len = std::sqrt(Dot4(q, q));
    return q * (1.0f / len);
}
} // namespace

TEST(Mat4, DefaultIsIdentityAndSetters)
{
    mat4 a;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m[i], i % 5 == 0 ? 1.0f : 0.0f);
    a.SetTranslation(1, 2, 3);
    a.SetRotation(0, 0, 0, 1);
    EXPECT_EQ(a.m[12], 1.0f);
    EXPECT_EQ(a.m[13], 2.0f);
    EXPECT_EQ(a.m[14], 3.0f);
    EXPECT_EQ(a.m[0], 1.0f);
    EXPECT_EQ(a.m[5], 1.0f);
    EXPECT_EQ(a.m[4], 0.0f);
    EXPECT_QUAT_NEAR(mat4().ToQuaternion(), vec4(0, 0, 0, 1), 0.0f);

    const float rows[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    mat4 r;
    r.SetRotationRows(rows);
    EXPECT_EQ(r.m[0], 1.0f);
    EXPECT_EQ(r.m[4], 2.0f);
    EXPECT_EQ(r.m[8], 3.0f);
    EXPECT_EQ(r.m[1], 4.0f);
    mat4 c;
    c.SetRotationColumns(rows);
    EXPECT_EQ(c.m[0], 1.0f);
    EXPECT_EQ(c.m[1], 2.0f);
    EXPECT_EQ(c.m[2], 3.0f);
    EXPECT_EQ(c.m[4], 4.0f);
    EXPECT_EQ(c.m[15], 1.0f);
}

TEST(Mat4, ToQuaternionBranches)
{
    // 180 degrees about X: diagonal 1, -1, -1 takes the m0 branch.
    mat4 rx;
    rx.m[5] = -1.0f;
    rx.m[10] = -1.0f;
    EXPECT_QUAT_NEAR(rx.ToQuaternion(), vec4(1, 0, 0, 0), kFloatTolerance);
    mat4 ry;
    ry.m[0] = -1.0f;
    ry.m[10] = -1.0f;
    EXPECT_QUAT_NEAR(ry.ToQuaternion(), vec4(0, 1, 0, 0), kFloatTolerance);
    mat4 rz;
    rz.m[0] = -1.0f;
    rz.m[5] = -1.0f;
    EXPECT_QUAT_NEAR(rz.ToQuaternion(), vec4(0, 0, 1, 0), kFloatTolerance);
}

TEST(Mat4, PerspectiveExactValues)
{
    mat4 p;
    p.Perspective(60.0f, 4.0f / 3.0f, 0.1f, 25000.0f);
    EXPECT_FLOAT_EQ(p.m[5], 1.7320508f);
    EXPECT_FLOAT_EQ(p.m[0], 1.2990381f);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_EQ(p.m[15], 0.0f);
}

// Fields of view for which fovy / 180 * pi and fovy * 0.017453292 round to different floats (and so
// give different matrices): the matrix must be the one of the division followed by the product.
TEST(Mat4, PerspectiveTurnsDegreesIntoRadiansByDividingBy180ThenMultiplyingByPi)
{
    const float kPiF = 3.1415927f;
    const float kDegToRadF = 0.017453292f;
    const float kAspect = 4.0f / 3.0f, kNear = 0.1f, kFar = 25000.0f;
    // volatile: the formulas below run at run time, through the same library functions.
    const volatile float fovs[] = {0.5f, 1.0f, 27.0f, 40.0f, 70.0f, 100.0f, 140.0f, 172.0f};
    for (const float fovy : fovs)
    {
        SCOPED_TRACE(fovy);
        const float theta = fovy / 180.0f * kPiF;
        ASSERT_NE(theta, fovy * kDegToRadF) << "the row does not tell the two conversions apart";
        const float f = std::cos(theta / 2.0f) / std::sin(theta / 2.0f);
        const float other = fovy * kDegToRadF;
        ASSERT_NE(f, std::cos(other / 2.0f) / std::sin(other / 2.0f)) << "nor do the matrices";
        float expected[16] = {};
        expected[0] = f / kAspect;
        expected[5] = f;
        expected[10] = (kFar + kNear) / (kNear - kFar);
        expected[11] = -1.0f;
        expected[14] = 2.0f * kFar * kNear / (kNear - kFar);
        mat4 p;
        p.Perspective(fovy, kAspect, kNear, kFar);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(std::memcmp(&p.m[i], &expected[i], sizeof(float)), 0)
                << "element " << i << ": " << p.m[i] << " instead of " << expected[i];
    }
}

TEST(Mat4, InverseOfSingularIsNotFinite)
{
    mat4 s;
    s.m[0] = 0.0f;
    const mat4 inv = s.Inverse();
    EXPECT_FALSE(std::isfinite(inv.m[5]));
}

TEST(Mat4, AliasingProductsAreSafe)
{
    // Every element of the receiver is non-zero and different, so a product that overwrote an
    // element of an operand before it had read it for the other elements would show. Each row
    // changes the receiver in place (M = M * M, or M = M * X on the receiver); the expected value
    // is GLM's product of an untouched copy.
    std::mt19937 rng(99);
    mat4 dense = RandomMatrix(rng);
    for (float& e : dense.m)
        e += e < 0.0f ? -0.5f : 0.5f;
    struct Case
    {
        const char* what;
        void (*inPlace)(mat4&);
        glm::mat4 (*right)(const glm::mat4&); // the right-hand factor, given the receiver
        float tolerance;
    };
    const Case cases[] = {
        {"M = M * M", [](mat4& m) { m = m * m; }, [](const glm::mat4& m) { return m; }, kFloatTolerance},
        {"Translate", [](mat4& m) { m.Translate(vec(1, -2, 3)); },
         [](const glm::mat4&) { return glm::translate(glm::mat4(1.0f), glm::vec3(1, -2, 3)); },
         kFloatTolerance},
        {"Scale", [](mat4& m) { m.Scale(2, -3, 0.5f); },
         [](const glm::mat4&) { return glm::scale(glm::mat4(1.0f), glm::vec3(2, -3, 0.5f)); },
         kFloatTolerance},
        {"Perspective", [](mat4& m) { m.Perspective(60.0f, 1.5f, 0.5f, 100.0f); },
         [](const glm::mat4&) { return glm::perspective(glm::radians(60.0f), 1.5f, 0.5f, 100.0f); },
         kChainTolerance},
        {"Ortho", [](mat4& m) { m.Ortho(-3.0f, 5.0f, -2.0f, 9.0f, 0.5f, 40.0f); },
         [](const glm::mat4&) { return glm::ortho(-3.0f, 5.0f, -2.0f, 9.0f, 0.5f, 40.0f); }, kFloatTolerance},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mat4 m = dense;
        c.inPlace(m);
        ExpectMatNear(m, ToGlm(dense) * c.right(ToGlm(dense)), c.tolerance);
    }
}

TEST(Mat4, AgreesWithGlmOnRandomInputs)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    for (int round = 0; round < 200; ++round)
    {
        const mat4 a = RandomMatrix(rng), b = RandomMatrix(rng);
        ExpectMatNear(a * b, ToGlm(a) * ToGlm(b), kChainTolerance);

        const vec t(d(rng), d(rng), d(rng));
        mat4 tr = a;
        tr.Translate(t);
        ExpectMatNear(tr, glm::translate(ToGlm(a), glm::vec3(t.x, t.y, t.z)), kChainTolerance);
        mat4 sc = a;
        sc.Scale(t.x, t.y, t.z);
        ExpectMatNear(sc, glm::scale(ToGlm(a), glm::vec3(t.x, t.y, t.z)), kChainTolerance);

        // Inverse of a well-conditioned affine matrix: M * Inverse(M) = I.
        const vec4 q = RandomUnitQuat(rng);
        mat4 m;
        m.SetRotation(q).SetTranslation(t);
        m.Scale(1.5f, 0.7f, 2.0f);
        ExpectMatNear(m * m.Inverse(), glm::mat4(1.0f), kChainTolerance);
        ExpectMatNear(m.Inverse(), glm::inverse(ToGlm(m)), kLooseTolerance);

        // Quaternion to matrix and back (up to sign).
        mat4 rot;
        rot.SetRotation(q);
        const glm::mat4 g = glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
        ExpectMatNear(rot, g, kFloatTolerance);
        // The first branch divides by 2·sqrt(1 + trace), so it is only accurate well away from 0.
        if (1.0f + rot.m[0] + rot.m[5] + rot.m[10] > 0.1f)
        {
            vec4 back = rot.ToQuaternion();
            if (Dot4(back, q) < 0.0f)
                back = back * -1.0f;
            EXPECT_QUAT_NEAR(back, q, kChainTolerance);
        }

        // Slerp against GLM's (which also takes the shortest arc).
        const vec4 q2 = RandomUnitQuat(rng);
        const float s = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
        vec4 mine;
        mine.Slerp(q, q2, s);
        glm::quat gq2(q2.w, q2.x, q2.y, q2.z);
        if (glm::dot(glm::quat(q.w, q.x, q.y, q.z), gq2) < 0.0f)
            gq2 = -gq2;
        const glm::quat ref = glm::slerp(glm::quat(q.w, q.x, q.y, q.z), gq2, s);
        EXPECT_QUAT_NEAR(mine, vec4(ref.x, ref.y, ref.z, ref.w), kChainTolerance);
    }
}

TEST(Mat4, ProjectionsAgreeWithGlm)
{
    mat4 p;
    p.Perspective(60.0f, 4.0f / 3.0f, 0.1f, 25000.0f);
    ExpectMatNear(p, glm::perspective(glm::radians(60.0f), 4.0f / 3.0f, 0.1f, 25000.0f), kChainTolerance);
    mat4 o;
    o.Ortho(0.0f, 800.0f, 0.0f, 600.0f, -1.0f, 1.0f);
    ExpectMatNear(o, glm::ortho(0.0f, 800.0f, 0.0f, 600.0f, -1.0f, 1.0f), kTightTolerance);
    mat4 o2;
    o2.Translate(vec(5, 6, 7));
    o2.Ortho(-3.0f, 5.0f, -2.0f, 9.0f, 0.5f, 40.0f);
    ExpectMatNear(o2,
                  glm::translate(glm::mat4(1.0f), glm::vec3(5, 6, 7)) *
                      glm::ortho(-3.0f, 5.0f, -2.0f, 9.0f, 0.5f, 40.0f),
                  kFloatTolerance);
}

// The quaternion product against GLM's (w first there) on random rotations, exact cases (the
// identity, a rotation times its conjugate), and as rotations: the matrix of a * b is a's times b's.
TEST(Quaternion, ProductAndConjugateAgreeWithGlmAndWithTheMatrices)
{
    const vec4 q(0.1f, -0.7f, 0.3f, 0.64f), identity(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_QUAT_NEAR(QuatProduct(identity, q), q, 0.0f);
    EXPECT_QUAT_NEAR(QuatProduct(q, identity), q, 0.0f);
    EXPECT_QUAT_NEAR(QuatConjugate(q), vec4(-0.1f, 0.7f, -0.3f, 0.64f), 0.0f);
    // i * j = k, j * i = -k: the order matters
    EXPECT_QUAT_NEAR(QuatProduct(vec4(1, 0, 0, 0), vec4(0, 1, 0, 0)), vec4(0, 0, 1, 0), 0.0f);
    EXPECT_QUAT_NEAR(QuatProduct(vec4(0, 1, 0, 0), vec4(1, 0, 0, 0)), vec4(0, 0, -1, 0), 0.0f);
    std::mt19937 rng(31u);
    for (int i = 0; i < 200; ++i)
    {
        const vec4 a = RandomUnitQuat(rng), b = RandomUnitQuat(rng);
        const vec4 ab = QuatProduct(a, b);
        const glm::quat g = glm::quat(a.w, a.x, a.y, a.z) * glm::quat(b.w, b.x, b.y, b.z);
        EXPECT_QUAT_NEAR(ab, vec4(g.x, g.y, g.z, g.w), kFloatTolerance);
        EXPECT_QUAT_NEAR(QuatProduct(a, QuatConjugate(a)), identity, kFloatTolerance);
        mat4 ra, rb, rab;
        ra.SetRotation(a);
        rb.SetRotation(b);
        rab.SetRotation(ab);
        const mat4 product = ra * rb;
        for (int e = 0; e < 16; ++e)
            EXPECT_NEAR(rab.m[e], product.m[e], kFloatTolerance) << e;
    }
}
