// CCurvePath editing and the polyline path: distances, the segment search, fallbacks, node editing
// (RemoveNode keeps the distances right), coincident nodes and the debug lines.
#include "anim/curve_path_linear.h"
#include "debug_draw_recorder.h"
#include "support/tolerances.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
void Fill(CCurvePath& path, std::initializer_list<vec> points)
{
    for (const vec& p : points)
        path.AddNode(p);
}

std::vector<float> Distances(const CCurvePath& path)
{
    std::vector<float> d;
    for (const auto& n : path.GetNodes())
        d.push_back(n.distance);
    return d;
}
} // namespace

TEST(CurvePathLinear, PolylineDistancesPointsAndDirections)
{
    CCurvePathLinear path;
    Fill(path, {vec(0, 0, 0), vec(3, 0, 4), vec(3, 0, 10)});
    EXPECT_EQ(Distances(path), (std::vector<float>{0, 5, 11}));
    // Points are interpolated by distance: 7 lies 2 into the second segment of length 6, so z = 4
    // + 2 = 6. The direction is the segment's end minus its start, not a unit vector. The end has
    // no tolerance, as the next float above 11 is already outside, and NaN counts as outside too.
    const struct
    {
        float d;
        vec point, direction;
        bool out;
    } rows[] = {
        {0.0f, vec(0, 0, 0), vec(3, 0, 4), false},
        {2.5f, vec(1.5f, 0, 2), vec(3, 0, 4), false},
        {5.0f, vec(3, 0, 4), vec(3, 0, 4), false}, // an inner node belongs to the segment ending there
        {7.0f, vec(3, 0, 6), vec(0, 0, 6), false},
        {11.0f, vec(3, 0, 10), vec(0, 0, 6), false},
        {12.0f, vec(0, 0, 0), vec(0, 0, 0), true}, // beyond the end: node 0
        {std::nextafter(11.0f, 12.0f), vec(0, 0, 0), vec(0, 0, 0), true},
        {-0.5f, vec(0, 0, 0), vec(0, 0, 0), true},
        {NAN, vec(0, 0, 0), vec(0, 0, 0), true},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.d);
        // Preset to the wrong value, so the check also proves that the call writes it.
        bool out = !r.out;
        EXPECT_VEC_NEAR(path.GetPoint(r.d, out), r.point, kFloatTolerance);
        EXPECT_EQ(out, r.out);
        out = !r.out;
        EXPECT_VEC_NEAR(path.GetDirection(r.d, out), r.direction, kFloatTolerance);
        EXPECT_EQ(out, r.out);
    }
}

TEST(CurvePathLinear, LengthsOutOfOrderOrRangeAreZero)
{
    CCurvePathLinear path;
    Fill(path, {vec(0, 0, 0), vec(3, 0, 4), vec(3, 0, 10)});
    // Only a rising pair of existing nodes has a length: 1 to 2 is 11 - 5 = 6, while a reversed or
    // equal pair, or an index past node 2, gives 0.
    const struct
    {
        unsigned from, to;
        float length;
    } rows[] = {{0, 1, 5}, {1, 2, 6}, {0, 2, 11}, {2, 1, 0}, {1, 1, 0}, {0, 5, 0}, {3, 4, 0}};
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(path.GetLength(r.from, r.to), r.length) << r.from << " -> " << r.to;
}

TEST(CurvePathLinear, EmptyAndOneNodePathsFallBack)
{
    CCurvePathLinear empty;
    bool out = false;
    EXPECT_VEC_NEAR(empty.GetPoint(0.0f, out), vec(0, 0, 0), 0.0f);
    EXPECT_TRUE(out);
    out = false;
    EXPECT_VEC_NEAR(empty.GetDirection(0.0f, out), vec(0, 0, 0), 0.0f);
    EXPECT_TRUE(out);
    EXPECT_EQ(empty.GetNodePoint(0), nullptr);

    CCurvePathLinear one;
    one.AddNode(vec(1, 2, 3));
    // Without a segment no distance is on the path, not even 0, so out is true although the node's
    // point is returned.
    for (float d : {-1.0f, 0.0f, 4.0f})
    {
        out = false;
        EXPECT_VEC_NEAR(one.GetPoint(d, out), vec(1, 2, 3), 0.0f);
        EXPECT_TRUE(out);
    }
    EXPECT_EQ(one.GetNodeCount(), 1);
}

TEST(CurvePath, InsertNodeShiftsOrIgnores)
{
    CCurvePathLinear path;
    path.InsertNode(7, vec(3, 0, 4)); // empty: appended whatever the index
    path.InsertNode(1, vec(3, 0, 10));
    EXPECT_EQ(Distances(path), (std::vector<float>{0, 6}));
    path.InsertNode(5, vec(9, 9, 9)); // beyond the count: nothing
    EXPECT_EQ(path.GetNodeCount(), 2);
    // The new first node takes distance 0 and pushes the old ones from 0 and 6 to 5 and 11.
    path.InsertNode(0, vec(0, 0, 0));
    ASSERT_EQ(path.GetNodeCount(), 3);
    EXPECT_VEC_NEAR(*path.GetNodePoint(0), vec(0, 0, 0), 0.0f);
    EXPECT_EQ(Distances(path), (std::vector<float>{0, 5, 11}));
    path.InsertNode(3, vec(3, 0, 12)); // index == count appends
    EXPECT_EQ(Distances(path), (std::vector<float>{0, 5, 11, 13}));
    // An index equal to the count is valid for inserting but not for reading, which gives null.
    EXPECT_EQ(path.GetNodePoint(4), nullptr);
}

TEST(CurvePath, RegressionRemoveNodeRecomputesDistances)
{
    CCurvePathLinear path;
    Fill(path, {vec(0, 0, 0), vec(3, 0, 4), vec(3, 0, 10), vec(3, 0, 20)});
    // Removing the corner replaces two legs of length 5 and 6 by one straight leg of sqrt(9 +
    // 100), about 10.44, so the distances of all nodes after it change as well.
    path.RemoveNode(1);
    CCurvePathLinear fresh;
    Fill(fresh, {vec(0, 0, 0), vec(3, 0, 10), vec(3, 0, 20)});
    EXPECT_EQ(Distances(path), Distances(fresh));
    EXPECT_NEAR(path.GetNodes()[1].distance, std::sqrt(109.0f), kFloatTolerance);
    bool out = true;
    // Distance 20 is 20 - 10.440307 = 9.559693 into the second segment, which runs along z from
    // 10, hence z = 19.559693.
    EXPECT_VEC_NEAR(path.GetPoint(20.0f, out), vec(3, 0, 19.559693f), kFloatTolerance);
    EXPECT_FALSE(out);
    path.RemoveNode(3); // out of range: nothing
    EXPECT_EQ(path.GetNodeCount(), 3);
    // The old second node becomes the first and has to restart at 0; keeping the old distances
    // would leave about 10.44 and 20.44.
    path.RemoveNode(0);
    EXPECT_EQ(Distances(path), (std::vector<float>{0, 10}));
}

TEST(CurvePathLinear, RegressionCoincidentNodesGiveNoNaN)
{
    CCurvePathLinear path;
    // The first and last segments have no length, so taking the fraction by plain division would
    // give 0 / 0 at distance 0. The middle one is 3-4-5 and gives the ordinary case at 2.5.
    Fill(path, {vec(1, 1, 1), vec(1, 1, 1), vec(4, 5, 1), vec(4, 5, 1)});
    EXPECT_EQ(Distances(path), (std::vector<float>{0, 0, 5, 5}));
    for (float d : {0.0f, 2.5f, 5.0f})
    {
        bool out = true;
        const vec p = path.GetPoint(d, out), dir = path.GetDirection(d, out);
        EXPECT_FALSE(out);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << d;
        EXPECT_TRUE(std::isfinite(dir.x) && std::isfinite(dir.y)) << d;
    }
    bool out = true;
    EXPECT_VEC_NEAR(path.GetPoint(0.0f, out), vec(1, 1, 1), 0.0f); // fraction 0 of the empty segment
}

TEST(CurvePathLinear, DebugDrawOneLinePerSegment)
{
    CCurvePathLinear path;
    Fill(path, {vec(0, 0, 0), vec(3, 0, 4), vec(3, 0, 10)});
    path.DebugDraw(); // nothing installed: nothing happens
    // Created only after the first draw, so the counts below belong to the second call alone.
    CDebugDrawRecorder rec;
    path.DebugDraw();
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.ends, 1);
    EXPECT_FLOAT_EQ(rec.width, 5.0f);
    EXPECT_VEC_NEAR(rec.colour, vec(1, 1, 0), 0.0f);
    ASSERT_EQ(rec.lines.size(), 2u);
    EXPECT_VEC_NEAR(rec.lines[1].a, vec(3, 0, 4), 0.0f);
    EXPECT_VEC_NEAR(rec.lines[1].b, vec(3, 0, 10), 0.0f);
}
