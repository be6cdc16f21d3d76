// The curve graphs: sorted insertion, the segment search, the end queries, linear, spherical and
// eased Bezier evaluation, including the edge cases (no keys, one key, equal times).
#include "anim/curve_graph_bezier.h"
#include "anim/curve_graph_linear.h"
#include "anim/curve_graph_slerp.h"
#include "support/tolerances.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <type_traits>
#include <utility>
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
    EXPECT_NEAR(early.x + late.x, 2.0f, kLooseTolerance);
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

namespace
{
// A Bezier graph with one segment whose four node times the test lays out directly: key 0 at
// (0, 0, 0), key 1 at (1, 0, 0), the controls carrying their keys' values.
class LaidOutBezier : public CCurveGraphBezier3<vec>
{
public:
    LaidOutBezier(float t0, float t1, float t2, float t3)
    {
        nodes = {{t0, vec(0, 0, 0)}, {t1, vec(0, 0, 0)}, {t2, vec(1, 0, 0)}, {t3, vec(1, 0, 0)}};
    }
};

// The blend of the segment's x after the solve the graph's header documents, with the step limit
// and the tolerance as parameters: Newton from s = (t - t0) / (t3 - t0), then clamped to [0, 1].
float BlendAfterSolve(const float (&p)[4], float t, int steps, float tolerance)
{
    float s = (t - p[0]) / (p[3] - p[0]);
    for (int step = 0; step < steps; ++step)
    {
        const float r = 1.0f - s;
        const float x =
            r * r * r * p[0] + 3.0f * s * r * r * p[1] + 3.0f * s * s * r * p[2] + s * s * s * p[3];
        if (std::fabs(x - t) <= tolerance)
            break;
        const float dx =
            3.0f * (r * r * (p[1] - p[0]) + 2.0f * s * r * (p[2] - p[1]) + s * s * (p[3] - p[2]));
        if (dx == 0.0f)
            break;
        s -= (x - t) / dx;
    }
    s = std::clamp(s, 0.0f, 1.0f);
    return 3.0f * s * s * (1.0f - s) + s * s * s; // the x of the blend, whose controls are the keys
}
} // namespace

TEST(CurveGraphBezier, NewtonStopsAfterEightStepsOrWithinAHundredthOfASecond)
{
    // A time curve x(s) = 100 s^3, flat at its start: Newton from a small s overshoots far past 1
    // and then shrinks by a third per step, so where it stands after eight steps is far from the
    // root; and an error of just under 0.01 s at the start stops it before its first step.
    const float p[4] = {0, 0, 0, 100};
    const LaidOutBezier g(p[0], p[1], p[2], p[3]);
    struct Case
    {
        float t;
        const char* what;
    };
    const Case cases[] = {
        {2.0f, "eight steps end far from the root (a ninth would move s from 0.98 to 0.66)"},
        {5.0f, "eight steps end short of the root"},
        {0.0099f, "a start within 0.01 s is kept: no step at all"},
        {0.0101f, "a start just outside 0.01 s takes the steps (and ends clamped at 1)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const float expected = BlendAfterSolve(p, c.t, 8, 0.01f);
        EXPECT_NEAR(g.Evaluate(c.t).x, expected, kChainTolerance) << "t = " << c.t;
        // Each case tells that solve from a solve with one more step or a tolerance a
        // little tighter or looser, so the limits themselves are what is checked.
        const float others[] = {BlendAfterSolve(p, c.t, 9, 0.01f), BlendAfterSolve(p, c.t, 8, 0.0098f),
                                BlendAfterSolve(p, c.t, 8, 0.0102f)};
        int differing = 0;
        for (float other : others)
            differing += std::fabs(other - expected) > 0.01f;
        EXPECT_GE(differing, 1) << "t = " << c.t << " does not depend on the limits";
    }
    EXPECT_NEAR(g.Evaluate(0.0099f).x, 0.0f, kTightTolerance);
    EXPECT_FLOAT_EQ(g.Evaluate(0.0101f).x, 1.0f);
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

// ---- the segment cursor: results must not depend on what was evaluated before ------------------
namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

template <typename V> bool SameBits(const V& a, const V& b)
{
    return std::memcmp(&a, &b, sizeof(V)) == 0;
}

template <typename T> T KeyValue(int i);
template <> float KeyValue<float>(int i)
{
    return 0.5f * static_cast<float>(i) - 3.0f;
}
template <> vec KeyValue<vec>(int i)
{
    const float f = static_cast<float>(i);
    return vec(f, -2.0f * f, 0.25f * f * f);
}
template <> vec4 KeyValue<vec4>(int i)
{
    const float half = 0.35f * static_cast<float>(i); // half the angle about a tilted axis
    return vec4(0.6f * std::sin(half), 0.0f, 0.8f * std::sin(half), std::cos(half));
}

// Key times in the order they are added: irregular spacing, runs of equal times, keys out of
// order, a time that is not a number.
struct KEY_SET
{
    const char* name;
    std::vector<float> times;
};
const KEY_SET kKeySets[] = {
    {"one key", {2}},
    {"two at one time", {1, 1}},
    {"ascending", {0, 0.1f, 0.35f, 0.4f, 1, 1.7f, 2, 3.5f, 3.6f, 5}},
    {"equal runs", {0, 1, 1, 1, 2, 3, 3, 4}},
    {"out of order", {5, -1, 2, 2, 0.5f, 7, 3, -1}},
    {"not a number", {0, 2, kNaN, 1, 3}},
};
// Keys added after a first round of evaluations: before the first, between, at an existing time,
// after the last.
const float kLaterKeys[] = {-5, 0.7f, 2, 100};

// The value type a graph evaluates to.
template <typename G>
using ValueOf = typename std::decay<decltype(std::declval<const G&>().Evaluate(0.0f))>::type;

// Key i gets KeyValue(i).
template <typename G> void AddKeys(G& g, const std::vector<float>& times)
{
    for (size_t i = 0; i < times.size(); ++i)
        g.AddKey(times[i], KeyValue<ValueOf<G>>(static_cast<int>(i)));
}

// Every key time, one ulp either side, the middles of the segments, far outside both ends, the
// infinities and a time that is not a number.
std::vector<float> ProbeTimes(const std::vector<float>& keys)
{
    std::vector<float> t = {-1000, 1000, -kInf, kInf, kNaN};
    for (size_t i = 0; i < keys.size(); ++i)
    {
        t.push_back(keys[i]);
        t.push_back(std::nextafter(keys[i], -kInf));
        t.push_back(std::nextafter(keys[i], kInf));
        if (i + 1 < keys.size())
            t.push_back(0.5f * (keys[i] + keys[i + 1]));
    }
    return t;
}

// The probe times in time order, reversed, shuffled three times over, and as forward playback
// steps that wrap around like a looping clip.
std::vector<std::vector<float>> ProbeOrders(const std::vector<float>& keys)
{
    std::vector<float> sorted = ProbeTimes(keys);
    std::stable_sort(sorted.begin(), sorted.end(), [](float a, float b) { return a < b; });
    std::vector<float> reversed(sorted.rbegin(), sorted.rend());
    std::vector<float> shuffled;
    for (int round = 0; round < 3; ++round)
        shuffled.insert(shuffled.end(), sorted.begin(), sorted.end());
    std::mt19937 rng(20240611u);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    std::vector<float> playback;
    for (int loop = 0; loop < 2; ++loop)
        for (int step = -20; step <= 200; ++step)
            playback.push_back(0.04f * static_cast<float>(step));
    return {sorted, reversed, shuffled, playback};
}

// Evaluates one graph through all the orders, each result against a graph built anew from the
// same keys (no search history), bit for bit; then adds keys to both and does it again.
template <typename G> void ExpectResultsIndependentOfHistory()
{
    for (const KEY_SET& set : kKeySets)
    {
        std::vector<float> keys = set.times;
        G g;
        AddKeys(g, keys);
        for (int round = 0; round < 2; ++round)
        {
            std::vector<float> nodeTimes;
            for (const auto& n : g.GetNodes())
                nodeTimes.push_back(n.time);
            for (const std::vector<float>& order : ProbeOrders(nodeTimes))
                for (float t : order)
                {
                    G fresh;
                    AddKeys(fresh, keys);
                    const auto want = fresh.Evaluate(t);
                    const auto got = g.Evaluate(t);
                    EXPECT_TRUE(SameBits(got, want)) << set.name << ", round " << round << ", t = " << t;
                }
            for (float later : kLaterKeys)
            {
                g.AddKey(later, KeyValue<ValueOf<G>>(static_cast<int>(keys.size())));
                keys.push_back(later);
            }
        }
    }
}

// Exposes the segment search to compare it with a plain scan from the first node.
class SegmentProbe : public CCurveGraphLinear<float>
{
public:
    using CCurveGraphLinear<float>::FindSegment;
};
} // namespace

TEST(CurveGraphCursor, LinearFloatResultsIndependentOfEvaluationHistory)
{
    ExpectResultsIndependentOfHistory<CCurveGraphLinear<float>>();
}

TEST(CurveGraphCursor, LinearVecResultsIndependentOfEvaluationHistory)
{
    ExpectResultsIndependentOfHistory<CCurveGraphLinear<vec>>();
}

TEST(CurveGraphCursor, SlerpResultsIndependentOfEvaluationHistory)
{
    ExpectResultsIndependentOfHistory<CCurveGraphSlerp>();
}

TEST(CurveGraphCursor, SegmentSearchMatchesAScanFromTheFirstNode)
{
    for (const KEY_SET& set : kKeySets)
    {
        SegmentProbe g;
        AddKeys(g, set.times);
        const auto& nodes = g.GetNodes();
        std::vector<float> nodeTimes;
        for (const auto& n : nodes)
            nodeTimes.push_back(n.time);
        for (const std::vector<float>& order : ProbeOrders(nodeTimes))
            for (float t : order)
            {
                SCOPED_TRACE(testing::Message() << set.name << ", t = " << t);
                size_t n = 0;
                while (n < nodes.size() && !(t <= nodes[n].time))
                    ++n;
                int p = -7;
                float u = -7.0f;
                const auto* key = g.FindSegment(t, p, u);
                if (n == nodes.size())
                    EXPECT_EQ(key, &nodes.back());
                else if (n == 0)
                    EXPECT_EQ(key, &nodes.front());
                else
                {
                    EXPECT_EQ(key, nullptr);
                    ASSERT_EQ(p, static_cast<int>(n) - 1);
                    const float want = (t - nodes[n - 1].time) / (nodes[n].time - nodes[n - 1].time);
                    EXPECT_TRUE(SameBits(u, want)) << u << " != " << want;
                }
            }
    }
}

TEST(CurveGraphCursor, InsertionMatchesAScanFromTheFirstNode)
{
    // The appending shortcut must place every key where the scan for the first strictly later
    // time puts it: key sets from the table plus random runs with repeats and times out of order.
    std::vector<std::vector<float>> sets;
    for (const KEY_SET& set : kKeySets)
        sets.push_back(set.times);
    std::mt19937 rng(77u);
    std::uniform_int_distribution<int> pick(0, 12);
    for (int n = 0; n < 50; ++n)
    {
        std::vector<float> times;
        for (int k = 0; k < 40; ++k)
        {
            const int r = pick(rng);
            times.push_back(r == 12 ? kNaN : 0.25f * static_cast<float>(r < 9 ? k / 2 : r));
        }
        sets.push_back(times);
    }
    for (size_t s = 0; s < sets.size(); ++s)
    {
        CCurveGraphLinear<float> g;
        std::vector<CCurveGraphLinear<float>::GRAPH_NODE> want;
        for (size_t k = 0; k < sets[s].size(); ++k)
        {
            const float t = sets[s][k], v = static_cast<float>(k);
            g.AddKey(t, v);
            size_t i = 0;
            while (i < want.size() && !(want[i].time > t))
                ++i;
            want.insert(want.begin() + static_cast<std::ptrdiff_t>(i), {t, v});
        }
        ASSERT_EQ(g.GetNodes().size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(g.GetNodes()[i].value, want[i].value) << "set " << s << " node " << i;
    }
}

TEST(CurveGraphCursor, InOrderLoadingOfManyKeysKeepsTheirOrder)
{
    // 100000 keys in time order, four at each time: every one is appended, equal times stay in
    // the order they came.
    const int kKeys = 100000;
    CCurveGraphLinear<float> g;
    for (int k = 0; k < kKeys; ++k)
        g.AddKey(0.01f * static_cast<float>(k / 4), static_cast<float>(k));
    ASSERT_EQ(g.GetNodeCount(), kKeys);
    const auto& nodes = g.GetNodes();
    int misplaced = 0;
    for (int k = 0; k < kKeys; ++k)
        if (nodes[static_cast<size_t>(k)].value != static_cast<float>(k) ||
            nodes[static_cast<size_t>(k)].time != 0.01f * static_cast<float>(k / 4))
            ++misplaced;
    EXPECT_EQ(misplaced, 0);
    // A key out of order afterwards still lands in its place, after the keys of its time.
    g.AddKey(0.01f * 10.0f, -1.0f);
    EXPECT_EQ(g.GetNodes()[44].value, -1.0f);
    EXPECT_EQ(g.GetNodes()[45].value, 44.0f);
    EXPECT_EQ(g.Evaluate(0.01f * 10.0f), 40.0f);
}
