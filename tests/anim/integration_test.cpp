// Integrate and TrapezoidSum: the values of the truncated sums with the 2^i - 1 divisors, the level
// limits, and bit-identity of the once-per-point sampling with the per-term evaluation.
#include "anim/catmull_rom.h"
#include "anim/integration.h"
#include "support/same_bits.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
class CPoly : public IntegrationFNC
{
public:
    CPoly(float aC0, float aC1, float aC2) : c0(aC0), c1(aC1), c2(aC2) {}
    float Evaluate(float t) const override
    {
        ++calls;
        return c0 + c1 * t + c2 * t * t;
    }
    float c0, c1, c2;
    mutable int calls = 0;
};

// The speed of one Catmull-Rom segment, as the paths integrate it.
class CSpeed : public IntegrationFNC
{
public:
    CSpeed(const vec& p0, const vec& p1, const vec& p2, const vec& p3) : k(CatmullRomCoeffs(p0, p1, p2, p3))
    {
    }
    float Evaluate(float t) const override { return CatmullRomTangent(t, k).Length(); }
    CATMULL_ROM_COEFFS k;
};

// The integration written out plainly: every sum evaluates the integrand at both ends of every term.
float PlainIntegrate(float x, const IntegrationFNC& f, int levels)
{
    if (levels < 2)
        return 0.0f;
    float r[kMaxIntegrationLevels + 1];
    for (int j = 0; j <= levels; ++j)
    {
        const int m = 1 << j;
        const float h = x / static_cast<float>(m);
        float s = 0.0f;
        for (int i = 0; i <= m - 2; ++i)
            s += h * (f.Evaluate(static_cast<float>(i) * h) + f.Evaluate(static_cast<float>(i + 1) * h)) /
                 2.0f;
        r[j] = s;
    }
    for (int i = 1; i <= levels; ++i)
        for (int j = 0; j <= levels - i; ++j)
            r[j] = r[j + 1] + (r[j + 1] - r[j]) / static_cast<float>((1 << i) - 1);
    return r[0];
}

} // namespace

TEST(Integration, ExactForConstantsAndLinearFunctions)
{
    const struct
    {
        float c0, c1, c2, x, expected;
    } rows[] = {
        {1, 0, 0, 1.0f, 1.0f},        // 1 over [0, 1]
        {2, 0, 0, 0.5f, 1.0f},        // 2 over [0, 0.5]
        {0, 1, 0, 1.0f, 0.5f},        // t over [0, 1]
        {0, 0, 1, 1.0f, 0.33333334f}, // t^2 over [0, 1]
        {3, -2, 0, 2.0f, 2.0f},
    };
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(Integrate(r.x, CPoly(r.c0, r.c1, r.c2), 5), r.expected)
            << r.c0 << " + " << r.c1 << " t + " << r.c2 << " t^2 over [0, " << r.x << "]";
}

TEST(Integration, TruncatedSumsLeaveOutTheLastSubInterval)
{
    const CPoly one(1, 0, 0);
    const struct
    {
        int m;
        float expected;
    } rows[] = {{0, 0.0f}, {1, 0.0f}, {2, 0.5f}, {4, 0.75f}, {32, 31.0f / 32.0f}};
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(TrapezoidSum(1.0f, one, r.m), r.expected) << "m = " << r.m;
}

TEST(Integration, FewerThanTwoLevelsGiveZero)
{
    for (int levels : {-3, 0, 1})
        EXPECT_EQ(Integrate(1.0f, CPoly(1, 0, 0), levels), 0.0f) << levels;
    EXPECT_FLOAT_EQ(Integrate(1.0f, CPoly(1, 0, 0), 2), 1.0f);
    // Above the limit the limit applies.
    EXPECT_TRUE(SameBits(Integrate(0.7f, CPoly(0, 0, 1), 40),
                         Integrate(0.7f, CPoly(0, 0, 1), kMaxIntegrationLevels)));
}

TEST(Integration, SamplesEachGridPointOnce)
{
    const CPoly f(0, 0, 1);
    Integrate(1.0f, f, 5);
    EXPECT_EQ(f.calls, 32); // instead of 2 * (0 + 1 + 3 + 7 + 15 + 31) = 114
}

TEST(Integration, SamplingIsBitIdenticalToPerTermEvaluation)
{
    // Segments of the demo's character spline, a degenerate one, and a polynomial; many upper
    // limits including negative, tiny (subnormal grid), large and non-finite ones.
    const vec p[] = {vec(0, 0, -48.4106941f), vec(1133.22229f, 0, -266.289185f),
                     vec(-332.887054f, 0, -2935.74561f), vec(2801.90894f, 0, -2936.32153f),
                     vec(2809.31885f, 0, 698.453979f)};
    const CSpeed speeds[] = {CSpeed(p[0], p[0], p[1], p[2]), CSpeed(p[0], p[1], p[2], p[3]),
                             CSpeed(p[1], p[2], p[3], p[4]), CSpeed(p[2], p[3], p[4], p[4]),
                             CSpeed(p[1], p[1], p[1], p[1])};
    const CPoly poly(0.3f, -1.7f, 2.9f);
    std::vector<float> xs;
    for (int i = -50; i <= 550; ++i)
        xs.push_back(static_cast<float>(i) / 499.0f);
    for (float x : {1e-30f, 3e-37f, 1e-38f, 1e-44f, -1e-40f, 0.0f, -0.0f, 1e6f, 3e37f, FLT_MAX, INFINITY})
        xs.push_back(x);
    int compared = 0;
    for (const CSpeed& s : speeds)
        for (float x : xs)
        {
            for (int levels : {2, 5, 8})
            {
                const float a = Integrate(x, s, levels), b = PlainIntegrate(x, s, levels);
                ASSERT_TRUE(SameBits(a, b) || (std::isnan(a) && std::isnan(b)))
                    << "x = " << x << " levels " << levels << ": " << a << " vs " << b;
                ++compared;
            }
            const float a = Integrate(x, poly, 5), b = PlainIntegrate(x, poly, 5);
            ASSERT_TRUE(SameBits(a, b) || (std::isnan(a) && std::isnan(b))) << "poly x = " << x;
        }
    EXPECT_GT(compared, 9000);
}
