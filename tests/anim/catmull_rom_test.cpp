// CatmullRomPoint and CatmullRomTangent: end points, the tangent as the derivative of the point.
#include "anim/catmull_rom.h"
#include "support/tolerances.h"

#include <gtest/gtest.h>

// Checks a curve segment that runs from p1 at t 0 to p2 at t 1, with p0 and p3 steering the
// tangents there. Fixed controls pin both ends, a finite difference checks the tangent in between,
// and evenly spaced controls on a line give exact answers.
TEST(CatmullRom, PassesThroughTheInnerControls)
{
    const vec p0(-1, 2, 0), p1(0, 0, 0), p2(3, 1, -2), p3(5, 5, 5);
    EXPECT_VEC_NEAR(CatmullRomPoint(0, p0, p1, p2, p3), p1, kFloatTolerance);
    EXPECT_VEC_NEAR(CatmullRomPoint(1, p0, p1, p2, p3), p2, kFloatTolerance);
    EXPECT_VEC_NEAR(CatmullRomTangent(0, p0, p1, p2, p3), 0.5f * (p2 - p0), kFloatTolerance);
    EXPECT_VEC_NEAR(CatmullRomTangent(1, p0, p1, p2, p3), 0.5f * (p3 - p1), kFloatTolerance);
}

TEST(CatmullRom, TangentIsTheDerivativeOfThePoint)
{
    const vec p0(4, -1, 2), p1(1, 0, 0), p2(0, 3, 1), p3(-2, 2, 6);
    const float h = 1e-3f;
    for (float t : {0.1f, 0.35f, 0.5f, 0.8f})
    {
        // The samples lie 2h apart, so dividing by 2h means multiplying by 0.5 / h, here 500.
        // Float rounding grows by the same factor, which the wider tolerance absorbs.
        const vec numeric =
            (CatmullRomPoint(t + h, p0, p1, p2, p3) - CatmullRomPoint(t - h, p0, p1, p2, p3)) * (0.5f / h);
        EXPECT_VEC_NEAR(CatmullRomTangent(t, p0, p1, p2, p3), numeric, 2e-2f);
    }
}

TEST(CatmullRom, EvenlySpacedCollinearControlsMoveAtUnitSpeed)
{
    const vec p0(0, 0, 0), p1(1, 0, 0), p2(2, 0, 0), p3(3, 0, 0);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        EXPECT_VEC_NEAR(CatmullRomPoint(t, p0, p1, p2, p3), vec(1 + t, 0, 0), kFloatTolerance);
        EXPECT_VEC_NEAR(CatmullRomTangent(t, p0, p1, p2, p3), vec(1, 0, 0), kFloatTolerance);
    }
}
