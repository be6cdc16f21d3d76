// CCurvePathCatmullRom: clamped end controls, arc-length distances, the Newton inversion (equal
// distances give equal travel), the direction at the length fraction, fallbacks, coincident nodes,
// the debug polyline, and bit-identity of GetPoint with a plainly integrated reference.
#include "anim/curve_path_catmull_rom.h"
#include "debug_draw_recorder.h"
#include "support/tolerances.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The demo character's path: eight points at y = 0.
const vec kCharacterPath[] = {
    vec(0, 0, -48.4106941f),           vec(1133.22229f, 0, -266.289185f), vec(-332.887054f, 0, -2935.74561f),
    vec(2801.90894f, 0, -2936.32153f), vec(2809.31885f, 0, 698.453979f),  vec(2236.61792f, 0, 1292.50061f),
    vec(1443.70862f, 0, 2012.77649f),  vec(3968.81787f, 0, 2425.6416f)};

void Fill(CCurvePath& path, const vec* points, int count)
{
    for (int i = 0; i < count; ++i)
        path.AddNode(points[i]);
}

bool Finite(const vec& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The plain algorithm: every trapezoid term evaluates the speed at both of its ends.
float PlainIntegrate(float x, const IntegrationFNC& f)
{
    // The level count and the order of the float operations have to match those behind GetPoint,
    // because the results are compared bit for bit.
    const int levels = 5;
    float r[levels + 1];
    for (int j = 0; j <= levels; ++j)
    {
        const int m = 1 << j;
        const float h = x / static_cast<float>(m);
        float s = 0.0f;
        // The loop stops at m - 2, so the last of the m trapezoids is left out and m = 1 adds
        // nothing. For f = 1 and x = 1 the sums are 0, 0.5, 0.75 and so on up to 31/32.
        for (int i = 0; i <= m - 2; ++i)
            s += h * (f.Evaluate(static_cast<float>(i) * h) + f.Evaluate(static_cast<float>(i + 1) * h)) /
                 2.0f;
        r[j] = s;
    }
    // Extrapolates in place: with j rising, r[j + 1] still holds the previous pass's value when
    // r[j] is rewritten. The first pass divides by 1 and gives 2 * r[j + 1] - r[j], which makes up
    // for the missing trapezoid: for f = 1, 2 * 0.75 - 0.5 = 1.
    for (int i = 1; i <= levels; ++i)
        for (int j = 0; j <= levels - i; ++j)
            r[j] = r[j + 1] + (r[j + 1] - r[j]) / static_cast<float>((1 << i) - 1);
    return r[0];
}

// GetPoint written out with the plain integration.
vec ReferencePoint(const CCurvePathCatmullRom& path, float d)
{
    const auto& nodes = path.GetNodes();
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
    {
        // Both ends are inclusive and the first match wins, so a distance exactly on an inner node
        // is solved at the end of the earlier segment, not at the start of the next.
        if (!(nodes[i].distance <= d && d <= nodes[i + 1].distance))
            continue;
        vec p0, p1, p2, p3;
        path.GetControls(static_cast<int>(i), p0, p1, p2, p3);
        const CCurvePathCatmullRom::CurveFNC speed(&path, static_cast<int>(i) + 1);
        const float s = d - nodes[i].distance;
        const float len = nodes[i + 1].distance - nodes[i].distance;
        // The length fraction is the first guess for the curve parameter; a zero-length segment
        // starts at 0 instead of 0 / 0.
        float t = len > 0.0f ? s / len : 0.0f;
        // Newton's method looks for the t at which the length from the segment start equals s; the
        // divisor is the speed, the derivative of that length. The error is tested before the
        // step, so a guess already within 0.001 is used unchanged, and with s = 0 and t = 0 the
        // loop ends without dividing by a speed that may be zero. After ten steps the last t is
        // taken as it is.
        for (int step = 0; step < 10; ++step)
        {
            const float e = PlainIntegrate(t, speed) - s;
            if (std::fabs(e) < 0.001f)
                break;
            t = t - e / CatmullRomTangent(t, p0, p1, p2, p3).Length();
        }
        return CatmullRomPoint(t, p0, p1, p2, p3);
    }
    // A distance outside every segment gives node 0, so the path must have at least one node.
    return nodes[0].point;
}
} // namespace

TEST(CurvePathCatmullRom, EndSegmentsClampTheirOuterControls)
{
    CCurvePathCatmullRom path;
    Fill(path, kCharacterPath, 8);
    vec p0, p1, p2, p3;
    // Segment 0 has no node before it and segment 6 has none after node 7, so each repeats its own
    // end node as the outer control.
    path.GetControls(0, p0, p1, p2, p3);
    EXPECT_VEC_NEAR(p0, kCharacterPath[0], 0.0f);
    EXPECT_VEC_NEAR(p3, kCharacterPath[2], 0.0f);
    path.GetControls(6, p0, p1, p2, p3);
    EXPECT_VEC_NEAR(p0, kCharacterPath[5], 0.0f);
    EXPECT_VEC_NEAR(p3, kCharacterPath[7], 0.0f);
    // Every distance is the sum of the segment lengths before it.
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(path.GetNodes()[i].distance, path.GetLength(0, i)) << i;
}

TEST(CurvePathCatmullRom, CollinearEvenlySpacedPoints)
{
    CCurvePathCatmullRom path;
    const vec pts[] = {vec(0, 0, 0), vec(1, 0, 0), vec(2, 0, 0), vec(3, 0, 0)};
    Fill(path, pts, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(path.GetNodes()[static_cast<size_t>(i)].distance, static_cast<float>(i), kLooseTolerance);
    // Starts as the opposite of the expected value, so the check fails if the call leaves it
    // untouched.
    bool out = true;
    EXPECT_VEC_NEAR(path.GetPoint(1.5f, out), vec(1.5f, 0, 0), kFloatTolerance);
    EXPECT_FALSE(out);
    // The repeated outer control makes the speed uneven in the end segments: at t = 0.5 standard
    // Catmull-Rom gives x = 0.4375 on segment 0. These two points therefore depend on the Newton
    // steps, and the tolerance equals their stopping error.
    EXPECT_VEC_NEAR(path.GetPoint(0.5f, out), vec(0.5f, 0, 0), 0.001f);
    EXPECT_VEC_NEAR(path.GetPoint(2.75f, out), vec(2.75f, 0, 0), 0.001f);
    EXPECT_VEC_NEAR(path.GetDirection(1.5f, out), vec(1, 0, 0), kFloatTolerance);
    EXPECT_FALSE(out);
    EXPECT_VEC_NEAR(path.GetPoint(3.5f, out), vec(0, 0, 0), 0.0f);
    EXPECT_TRUE(out);
    EXPECT_VEC_NEAR(path.GetDirection(3.5f, out), vec(0, 0, 0), 0.0f);
    EXPECT_TRUE(out);
}

TEST(CurvePathCatmullRom, EqualDistancesGiveEqualTravel)
{
    CCurvePathCatmullRom path;
    Fill(path, kCharacterPath, 8);
    const float total = path.GetNodes().back().distance;
    // A total above 10000 ensures that the loop below takes at least 500 steps.
    ASSERT_GT(total, 10000.0f);
    const float step = 20.0f;
    bool out = true;
    vec prev = path.GetPoint(0.0f, out);
    for (float d = step; d < total; d += step)
    {
        const vec p = path.GetPoint(d, out);
        ASSERT_FALSE(out) << d;
        const float chord = (p - prev).Length();
        // The extrapolated truncated sums measure a bend's length within a few per cent, and the
        // chord of a gentle bend is nearly its arc.
        EXPECT_LE(chord, 1.03f * step) << d;
        EXPECT_GE(chord, 0.97f * step) << d;
        prev = p;
    }
    // The node distances land on the nodes.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_VEC_NEAR(path.GetPoint(path.GetNodes()[i].distance, out), kCharacterPath[i], 0.05f);
}

TEST(CurvePathCatmullRom, RegressionSampledIntegrationIsBitIdenticalOverManyDistances)
{
    CCurvePathCatmullRom path;
    Fill(path, kCharacterPath, 8);
    const float total = path.GetNodes().back().distance;
    int compared = 0;
    for (int i = 0; i <= 5000; ++i)
    {
        const float d = total * static_cast<float>(i) / 5000.0f;
        bool out = true;
        const vec a = path.GetPoint(d, out);
        const vec b = ReferencePoint(path, d);
        // Comparing bytes is stricter than ==, which would accept 0.0 against -0.0.
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "d = " << d;
        ++compared;
    }
    EXPECT_EQ(compared, 5001);
}

TEST(CurvePathCatmullRom, DirectionIsTheTangentAtTheLengthFraction)
{
    CCurvePathCatmullRom path;
    Fill(path, kCharacterPath, 8);
    const auto& n = path.GetNodes();
    const float d = n[2].distance + 0.3f * (n[3].distance - n[2].distance);
    vec p0, p1, p2, p3;
    path.GetControls(2, p0, p1, p2, p3);
    bool out = true;
    const vec dir = path.GetDirection(d, out);
    EXPECT_FALSE(out);
    // GetDirection uses the length fraction 0.3 directly as the curve parameter, without the
    // Newton inversion, so its result is generally not the tangent at the point GetPoint returns
    // for the same distance. The vector is not normalised, which is why the tolerance is scaled by
    // its length.
    const vec expected = CatmullRomTangent(0.3f, p0, p1, p2, p3);
    EXPECT_VEC_NEAR(dir, expected, kLooseTolerance * expected.Length());
}

TEST(CurvePathCatmullRom, FallbacksForShortPaths)
{
    CCurvePathCatmullRom empty;
    bool out = false;
    EXPECT_VEC_NEAR(empty.GetPoint(1.0f, out), vec(0, 0, 0), 0.0f);
    EXPECT_TRUE(out);
    CCurvePathCatmullRom one;
    one.AddNode(vec(5, 6, 7));
    out = false;
    // A single node has no segment, so its point comes back but out is still true, even at
    // distance 0.
    EXPECT_VEC_NEAR(one.GetPoint(0.0f, out), vec(5, 6, 7), 0.0f);
    EXPECT_TRUE(out);
    EXPECT_FLOAT_EQ(one.GetNodes()[0].distance, 0.0f);
    EXPECT_EQ(one.GetLength(0, 1), 0.0f);
}

TEST(CurvePathCatmullRom, InsertNodeReshapesTheNeighbouringSegments)
{
    CCurvePathCatmullRom path;
    const vec pts[] = {vec(0, 0, 0), vec(10, 0, 0), vec(10, 0, 10)};
    Fill(path, pts, 3);
    const float firstBefore = path.GetLength(0, 1), secondBefore = path.GetLength(1, 2);
    path.AddNode(vec(0, 0, 10)); // the segment before the previous last one gets a new P3
    EXPECT_GT(std::fabs(path.GetLength(1, 2) - secondBefore), 0.01f);
    EXPECT_EQ(path.GetLength(0, 1), firstBefore); // segment 0's controls are unchanged
    // Inserting at the front shifts every index and replaces the repeated P0 of the old first
    // segment, so all distances have to be rebuilt from 0.
    path.InsertNode(0, vec(-10, 0, 0));
    EXPECT_FLOAT_EQ(path.GetNodes()[0].distance, 0.0f);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(path.GetNodes()[i].distance, path.GetLength(0, i)) << i;
}

TEST(CurvePathCatmullRom, RegressionCoincidentNodesGiveNoNaN)
{
    // Coincident ends need not make a segment zero-length, since the outer controls still bend the
    // curve. Segment 0 has controls A, A, A, B: it leaves A and returns, with zero speed at its
    // start, where a Newton step would divide by zero.
    const vec repeated[] = {vec(0, 0, 0), vec(0, 0, 0), vec(4, 0, 3),
                            vec(4, 0, 3), vec(4, 0, 3), vec(8, 0, 0)};
    CCurvePathCatmullRom path;
    Fill(path, repeated, 6);
    const float total = path.GetNodes().back().distance;
    ASSERT_TRUE(std::isfinite(total));
    for (int i = 0; i <= 400; ++i)
    {
        const float d = total * static_cast<float>(i) / 400.0f;
        bool out = true;
        const vec p = path.GetPoint(d, out);
        const vec dir = path.GetDirection(d, out);
        EXPECT_TRUE(Finite(p)) << d;
        EXPECT_TRUE(Finite(dir)) << d;
    }
    bool out = true;
    EXPECT_VEC_NEAR(path.GetPoint(0.0f, out), vec(0, 0, 0), 0.0f);

    // Every point in one place: all distances 0, the point stays put.
    CCurvePathCatmullRom still;
    const vec same[] = {vec(1, 2, 3), vec(1, 2, 3), vec(1, 2, 3)};
    Fill(still, same, 3);
    EXPECT_VEC_NEAR(still.GetPoint(0.0f, out), vec(1, 2, 3), 0.0f);
    EXPECT_FALSE(out);
    EXPECT_TRUE(Finite(still.GetDirection(0.0f, out)));
}

TEST(CurvePathCatmullRom, DebugPolylineTakesTenSamplesPerSegment)
{
    CCurvePathCatmullRom two;
    const vec pts[] = {vec(0, 0, 0), vec(10, 0, 0)};
    Fill(two, pts, 2);
    {
        // The recorder installs itself as g_pDebugDraw when built, so it must exist before
        // DebugDraw runs; the inner scope uninstalls it before the next one is made.
        CDebugDrawRecorder rec;
        two.DebugDraw();
        ASSERT_EQ(rec.lines.size(), 10u);
        EXPECT_VEC_NEAR(rec.lines[0].a, rec.lines[0].b, 0.0f); // from node 0 to the sample at t = 0
        EXPECT_FLOAT_EQ(rec.width, 5.0f);
        EXPECT_VEC_NEAR(rec.colour, vec(1, 1, 0), 0.0f);
        EXPECT_LT(rec.lines.back().b.x, 10.0f); // ends at t = 0.9
        for (size_t i = 1; i < rec.lines.size(); ++i)
            EXPECT_VEC_NEAR(rec.lines[i].a, rec.lines[i - 1].b, 0.0f);
    }
    CCurvePathCatmullRom eight;
    Fill(eight, kCharacterPath, 8);
    CDebugDrawRecorder rec;
    eight.DebugDraw();
    EXPECT_EQ(rec.lines.size(), 70u);
    CCurvePathCatmullRom one;
    one.AddNode(vec(1, 1, 1));
    // rec is still installed and already holds the one batch from the eight-node path, so begins
    // staying at 1 shows that this call opened none.
    one.DebugDraw();
    EXPECT_EQ(rec.begins, 1); // fewer than two nodes: nothing at all
}
