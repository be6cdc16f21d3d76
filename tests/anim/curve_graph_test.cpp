// The curve graphs: sorted insertion, the segment search, the end queries, linear, spherical and
// eased Bezier evaluation, including the edge cases (no keys, one key, equal times).
#include "anim/curve_graph_bezier.h"
#include "anim/curve_graph_linear.h"
#include "anim/curve_graph_slerp.h"
#include "support/tolerances.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
CCurveGraphLinear<float> SpeedCurve()
{
    CCurveGraphLinear<float> g;
    g.AddKey(0.0f, 150.0f);
    g.AddKey(2.0f, 70.0f);
    g.AddKey(3.0f, 230.0f);
    g.AddKey(5.0f, 150.0f);
    return g;
}

CCurveGraphBezier3<vec> ColourCurve()
{
    CCurveGraphBezier3<vec> g;
    g.AddKey(0.0f, vec(1, 0, 0));
    g.AddKey(5.0f, vec(0, 0, 1));
    g.AddKey(2.5f, vec(0, 1, 0));
    return g;
}

std::vector<float> Times(const std::vector<CCurveGraph<vec>::GRAPH_NODE>& nodes)
{
    std::vector<float> t;
    for (const auto& n : nodes)
        t.push_back(n.time);
    return t;
}
} // namespace

TEST(CurveGraphLinear, SpeedCurveTable)
{
    const CCurveGraphLinear<float> g = SpeedCurve();
    const struct
    {
        float t, expected;
    } rows[] = {{-1, 150}, {0, 150}, {1, 110}, {2, 70}, {2.5f, 150}, {3, 230}, {4, 190}, {5, 150}, {7, 150}};
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(g.Evaluate(r.t), r.expected) << "t = " << r.t;
    EXPECT_FALSE(g.IsPastEnd(5.0f));
    EXPECT_TRUE(g.IsPastEnd(5.001f));
    EXPECT_TRUE(g.IsPastEnd(std::nextafter(5.0f, 6.0f)));
    EXPECT_FLOAT_EQ(g.GetEndTime(), 5.0f);
}

TEST(CurveGraphLinear, KeysAddedOutOfOrderAreSorted)
{
    CCurveGraphLinear<float> g;
    g.AddKey(5, 50);
    g.AddKey(0, 0);
    g.AddKey(2, 20);
    ASSERT_EQ(g.GetNodeCount(), 3);
    EXPECT_FLOAT_EQ(g.GetNodes()[0].time, 0);
    EXPECT_FLOAT_EQ(g.GetNodes()[1].time, 2);
    EXPECT_FLOAT_EQ(g.GetNodes()[2].time, 5);
    EXPECT_FLOAT_EQ(g.GetNodes()[1].value, 20);
}

TEST(CurveGraphLinear, EqualTimesKeepInsertionOrderAndJump)
{
    const vec z(0, 0, 0), a(1, 0, 0), b(0, 2, 0), c(0, 0, 4);
    CCurveGraphLinear<vec> g;
    g.AddKey(0, z);
    g.AddKey(1, a);
    g.AddKey(2, c);
    g.AddKey(1, b); // after the earlier key at 1
    ASSERT_EQ(g.GetNodeCount(), 4);
    EXPECT_VEC_NEAR(g.GetNodes()[1].value, a, 0.0f);
    EXPECT_VEC_NEAR(g.GetNodes()[2].value, b, 0.0f);
    EXPECT_VEC_NEAR(g.Evaluate(1.0f), a, 0.0f);
    EXPECT_VEC_NEAR(g.Evaluate(1.5f), vec(0, 1, 2), kFloatTolerance);
    EXPECT_VEC_NEAR(g.Evaluate(0.5f), vec(0.5f, 0, 0), kFloatTolerance);
}

TEST(CurveGraph, NoKeysGiveZeroAndCountAsPastTheEnd)
{
    CCurveGraphLinear<float> f;
    CCurveGraphLinear<vec> v;
    CCurveGraphSlerp q;
    CCurveGraphBezier3<vec> b;
    for (float t : {-1.0f, 0.0f, 3.0f})
    {
        EXPECT_EQ(f.Evaluate(t), 0.0f);
        EXPECT_VEC_NEAR(v.Evaluate(t), vec(), 0.0f);
        EXPECT_QUAT_NEAR(q.Evaluate(t), vec4(), 0.0f);
        EXPECT_VEC_NEAR(b.Evaluate(t), vec(), 0.0f);
    }
    EXPECT_TRUE(f.IsPastEnd(-100.0f));
    EXPECT_TRUE(b.IsPastEnd(0.0f));
    EXPECT_EQ(f.GetEndTime(), 0.0f);
    EXPECT_EQ(b.GetEndTime(), 0.0f);
}

TEST(CurveGraph, OneKeyGivesItsValueEverywhere)
{
    CCurveGraphLinear<float> f;
    f.AddKey(2, 9);
    CCurveGraphSlerp q;
    q.AddKey(2, vec4(0, 0.6f, 0, 0.8f));
    CCurveGraphBezier3<vec> b;
    b.AddKey(2, vec(1, 2, 3));
    for (float t : {-5.0f, 2.0f, 4.0f, 11.0f})
    {
        EXPECT_EQ(f.Evaluate(t), 9.0f);
        EXPECT_QUAT_NEAR(q.Evaluate(t), vec4(0, 0.6f, 0, 0.8f), 0.0f);
        EXPECT_VEC_NEAR(b.Evaluate(t), vec(1, 2, 3), 0.0f);
    }
    EXPECT_FLOAT_EQ(f.GetEndTime(), 2.0f);
    EXPECT_FLOAT_EQ(q.GetEndTime(), 2.0f);
    // The lone Bezier key's out-control sits at 10 until a second key arrives.
    EXPECT_FLOAT_EQ(b.GetEndTime(), 10.0f);
    EXPECT_FALSE(b.IsPastEnd(10.0f));
    EXPECT_TRUE(b.IsPastEnd(10.001f));
}

TEST(CurveGraphSlerp, HalfWayBetweenIdentityAndHalfTurn)
{
    CCurveGraphSlerp g;
    g.AddKey(0, vec4(0, 0, 0, 1));
    g.AddKey(1, vec4(0, 0, 1, 0));
    EXPECT_QUAT_NEAR(g.Evaluate(0.5f), vec4(0, 0, 0.7071068f, 0.7071068f), kFloatTolerance);
    EXPECT_QUAT_NEAR(g.Evaluate(-1.0f), vec4(0, 0, 0, 1), 0.0f);
    EXPECT_QUAT_NEAR(g.Evaluate(1.0f), vec4(0, 0, 1, 0), kFloatTolerance);
    EXPECT_QUAT_NEAR(g.Evaluate(2.0f), vec4(0, 0, 1, 0), 0.0f);
}

TEST(CurveGraphSlerp, FollowsTheShorterArcWithoutRenormalising)
{
    // The second key is the negated identity: the same rotation, so the blend stays at identity.
    CCurveGraphSlerp g;
    g.AddKey(0, vec4(0, 0, 0, 1));
    g.AddKey(1, vec4(0, 0, 0, -1));
    EXPECT_QUAT_NEAR(g.Evaluate(0.5f), vec4(0, 0, 0, 1), kFloatTolerance);
    // At u = 1 the result is the flipped key.
    EXPECT_QUAT_NEAR(g.Evaluate(1.0f), vec4(0, 0, 0, 1), kFloatTolerance);
}

TEST(CurveGraphBezier, ColourCurveNodeLayout)
{
    const CCurveGraphBezier3<vec> g = ColourCurve();
    ASSERT_EQ(g.GetNodeCount(), 7);
    EXPECT_EQ(Times(g.GetNodes()), (std::vector<float>{0, 2.5f, 1.25f, 2.5f, 3.75f, 2.5f, 5}));
    const vec values[] = {vec(1, 0, 0), vec(1, 0, 0), vec(0, 1, 0), vec(0, 1, 0),
                          vec(0, 1, 0), vec(0, 0, 1), vec(0, 0, 1)};
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_VEC_NEAR(g.GetNodes()[i].value, values[i], 0.0f);
    }
    const struct
    {
        float t;
        vec expected;
    } rows[] = {
        {-1, vec(1, 0, 0)}, {0, vec(1, 0, 0)}, {2.5f, vec(0, 1, 0)}, {5, vec(0, 0, 1)}, {6, vec(0, 0, 1)}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.t);
        EXPECT_VEC_NEAR(g.Evaluate(r.t), r.expected, kFloatTolerance);
    }
    EXPECT_FLOAT_EQ(g.GetEndTime(), 5.0f);
}

TEST(CurveGraphBezier, EasesBetweenTwoKeys)
{
    CCurveGraphBezier3<vec> g;
    g.AddKey(0, vec(0, 0, 0));
    g.AddKey(4, vec(2, 4, 8));
    ASSERT_EQ(g.GetNodeCount(), 4);
    EXPECT_EQ(Times(g.GetNodes()), (std::vector<float>{0, 2, 2, 4}));
    EXPECT_VEC_NEAR(g.Evaluate(2.0f), vec(1, 2, 4), kFloatTolerance);
    // With both controls at the middle the time curve is monotone; the value follows the
    // smoothstep 3s^2 - 2s^3 of the solved parameter, so it is symmetric about the middle.
    const vec early = g.Evaluate(1.0f), late = g.Evaluate(3.0f);
    EXPECT_NEAR(early.x + late.x, 2.0f, 1e-3f);
    EXPECT_LT(early.x, 0.5f); // eased: slower than linear near the key
    EXPECT_GT(early.x, 0.0f);
}

TEST(CurveGraphBezier, NewtonSolvesTheTimeCurveToTolerance)
{
    // Every blend lies on the line between the two key values; its parameter s, recovered from the
    // smoothstep, must put the time curve within 0.01 s of the asked time.
    CCurveGraphBezier3<vec> g;
    g.AddKey(1, vec(0, 0, 0));
    g.AddKey(3, vec(1, 0, 0));
    for (int i = 1; i < 20; ++i)
    {
        const float t = 1.0f + 2.0f * static_cast<float>(i) / 20.0f;
        const float w = g.Evaluate(t).x; // 3s^2 - 2s^3
        // Invert the smoothstep by bisection.
        float lo = 0, hi = 1;
        for (int k = 0; k < 60; ++k)
        {
            const float m = 0.5f * (lo + hi);
            (3 * m * m - 2 * m * m * m < w ? lo : hi) = m;
        }
        const float s = 0.5f * (lo + hi), r = 1 - s;
        const float x = r * r * r * 1 + 3 * s * r * r * 2 + 3 * s * s * r * 2 + s * s * s * 3;
        EXPECT_NEAR(x, t, 0.0101f) << "t = " << t;
    }
}

TEST(CurveGraphBezier, PlacementOfEarlyLateAndDuplicateKeys)
{
    struct Case
    {
        float time;
        std::vector<float> times; // node times after adding it to keys 0 and 4
    };
    const float nudge = 0.0001f;
    const float early = 0 + nudge; // where an early key lands
    const float late = 4 - nudge;  // where a late key lands
    const Case cases[] = {
        // Earlier than the first key: lands just after it; the first out-control moves before it.
        {-3.0f, {0, early - nudge, early - (early - 0) / 2, early, early + (4 - early) / 2, 2, 4}},
        // Later than the last key: lands just before it; the last in-control moves after it.
        {9.0f, {0, 2, late - (late - 0) / 2, late, late + (4 - late) / 2, late + nudge, 4}},
        // At the last key's time: dropped.
        {4.0f, {0, 2, 2, 4}},
        // Inside: controls at the middles of both new segments; the first out-control moves before it.
        {1.0f, {0, 1 - nudge, 0.5f, 1, 2.5f, 2, 4}},
    };
    for (const Case& c : cases)
    {
        CCurveGraphBezier3<vec> g;
        g.AddKey(0, vec(0, 0, 0));
        g.AddKey(4, vec(1, 1, 1));
        g.AddKey(c.time, vec(5, 5, 5));
        const std::vector<float> got = Times(g.GetNodes());
        ASSERT_EQ(got.size(), c.times.size()) << "time " << c.time;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.times[i]) << "time " << c.time << " node " << i;
    }
}

TEST(CurveGraphBezier, SecondKeyEarlierThanTheFirst)
{
    CCurveGraphBezier3<vec> g;
    g.AddKey(2, vec(1, 0, 0));
    g.AddKey(1, vec(0, 1, 0)); // lands 0.0001 after the first key and becomes the end
    ASSERT_EQ(g.GetNodeCount(), 4);
    EXPECT_FLOAT_EQ(g.GetNodes()[3].time, 2.0001f);
    EXPECT_VEC_NEAR(g.Evaluate(5.0f), vec(0, 1, 0), 0.0f);
    EXPECT_VEC_NEAR(g.Evaluate(2.0f), vec(1, 0, 0), 0.0f);
    for (float t = 2.0f; t <= 2.0001f; t = std::nextafter(t, 3.0f))
    {
        const vec v = g.Evaluate(t);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << t;
    }
}

TEST(CurveGraphBezier, KeysAtOneTimeNeverDivideByZero)
{
    CCurveGraphBezier3<vec> g;
    g.AddKey(1, vec(1, 0, 0));
    g.AddKey(1, vec(0, 1, 0)); // zero-length first segment
    g.AddKey(1, vec(0, 0, 1)); // at the last key's time: dropped
    EXPECT_EQ(g.GetNodeCount(), 4);
    for (float t : {0.0f, 1.0f, 1.5f})
    {
        const vec v = g.Evaluate(t);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << t;
    }
    EXPECT_VEC_NEAR(g.Evaluate(1.0f), vec(1, 0, 0), 0.0f);
    EXPECT_VEC_NEAR(g.Evaluate(2.0f), vec(0, 1, 0), 0.0f);
}
