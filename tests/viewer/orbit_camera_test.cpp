// The viewer's orbit camera: framing puts the whole box in view in front of the eye (or, for the
// stills, fills a share of the view's height), dragging turns it with pitch held short of the
// poles, the wheel moves it in and out down to a minimum distance.
#include "support/tolerances.h"
#include "viewer/orbit_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Eye-space point of a world point.
vec ToEye(const mat4& view, const vec& p)
{
    return vec(view.At(0, 0) * p.x + view.At(0, 1) * p.y + view.At(0, 2) * p.z + view.At(0, 3),
               view.At(1, 0) * p.x + view.At(1, 1) * p.y + view.At(1, 2) * p.z + view.At(1, 3),
               view.At(2, 0) * p.x + view.At(2, 1) * p.y + view.At(2, 2) * p.z + view.At(2, 3));
}
} // namespace

TEST(OrbitCamera, FrameKeepsEveryCornerOfTheBoxInsideTheFieldOfView)
{
    const float fov = 45.0f;
    const vec low(-40.0f, 0.0f, -20.0f), high(40.0f, 180.0f, 20.0f);
    COrbitCamera camera;
    camera.Frame(low, high, fov);
    EXPECT_VEC_NEAR(camera.target, vec(0.0f, 90.0f, 0.0f), kFloatTolerance);
    const mat4 view = camera.GetViewMatrix();
    const float limit = std::tan(0.5f * fov * 3.14159265f / 180.0f);
    for (int corner = 0; corner < 8; ++corner)
    {
        const vec p(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z);
        const vec e = ToEye(view, p);
        ASSERT_LT(e.z, 0.0f) << "in front of the eye, corner " << corner;
        EXPECT_LE(std::fabs(e.y / -e.z), limit) << "corner " << corner;
    }
    EXPECT_GT(camera.GetEye().z, camera.target.z) << "seen from the +Z side";
}

TEST(OrbitCamera, DragTurnsAndStopsShortOfThePoles)
{
    COrbitCamera camera;
    const float yaw = camera.yaw;
    camera.Drag(10.0f, 0.0f);
    EXPECT_NEAR(camera.yaw, yaw - 10.0f * COrbitCamera::kTurnPerPixel, kFloatTolerance);
    camera.Drag(0.0f, 1e6f);
    EXPECT_FLOAT_EQ(camera.pitch, COrbitCamera::kMaxPitch);
    camera.Drag(0.0f, -1e6f);
    EXPECT_FLOAT_EQ(camera.pitch, -COrbitCamera::kMaxPitch);
    const mat4 view = camera.GetViewMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(view[i])) << "element " << i;
}

TEST(OrbitCamera, WheelMovesInAndOutDownToTheMinimum)
{
    COrbitCamera camera;
    camera.distance = 100.0f;
    camera.Zoom(1.0f);
    EXPECT_NEAR(camera.distance, 100.0f * COrbitCamera::kZoomPerNotch, kFloatTolerance);
    camera.Zoom(-1.0f);
    EXPECT_NEAR(camera.distance, 100.0f, kChainTolerance);
    camera.Zoom(1000.0f);
    EXPECT_FLOAT_EQ(camera.distance, COrbitCamera::kMinDistance);
}

// Tall and wide boxes from the contact sheets' two views and from straight ahead, in tiles of three
// shapes: the corners span exactly the asked share of the view's height, or the most of its width
// a box may take when it is wide, and none lies outside the view or behind the eye.
TEST(OrbitCamera, FramePointsFillsTheShareOfTheHeightOrCapsTheWidth)
{
    struct CASE
    {
        vec low, high;
        float yaw, pitch, aspect;
        bool wide; // the width share binds, not the height share
    };
    const CASE cases[] = {
        {vec(-20, 0, -20), vec(20, 200, 20), 0.785398f, 0.3f, 266.0f / 300.0f, false},
        {vec(-20, 0, -20), vec(20, 200, 20), 1.570796f, 0.05f, 266.0f / 300.0f, false},
        {vec(-30, 0, -80), vec(30, 120, 60), 0.785398f, 0.3f, 1.0f, false},
        {vec(-5, 0, -5), vec(5, 10, 5), 0.0f, 0.0f, 2.0f, false},
        {vec(-400, 0, -10), vec(400, 50, 10), 0.0f, 0.0f, 0.75f, true},
    };
    const float fov = 60.0f, share = 0.6f;
    const float halfTan = std::tan(0.5f * fov * 3.14159265f / 180.0f);
    for (const CASE& c : cases)
    {
        std::vector<vec> corners;
        for (int corner = 0; corner < 8; ++corner)
            corners.push_back(vec(corner & 1 ? c.high.x : c.low.x, corner & 2 ? c.high.y : c.low.y,
                                  corner & 4 ? c.high.z : c.low.z));
        COrbitCamera camera;
        camera.FramePoints(corners, c.yaw, c.pitch, fov, c.aspect, share);
        EXPECT_VEC_NEAR(camera.target,
                        vec((c.low.x + c.high.x) / 2, (c.low.y + c.high.y) / 2, (c.low.z + c.high.z) / 2),
                        kFloatTolerance);
        const mat4 view = camera.GetViewMatrix();
        float xLow = 1e9f, xHigh = -1e9f, yLow = 1e9f, yHigh = -1e9f;
        for (const vec& p : corners)
        {
            const vec e = ToEye(view, p);
            ASSERT_LT(e.z, 0.0f) << "in front of the eye";
            xLow = std::min(xLow, e.x / -e.z / (halfTan * c.aspect));
            xHigh = std::max(xHigh, e.x / -e.z / (halfTan * c.aspect));
            yLow = std::min(yLow, e.y / -e.z / halfTan);
            yHigh = std::max(yHigh, e.y / -e.z / halfTan);
        }
        // Spans in shares of the view (its full width and height are 2 in these units).
        const float height = (yHigh - yLow) / 2, width = (xHigh - xLow) / 2;
        if (c.wide)
        {
            EXPECT_NEAR(width, COrbitCamera::kMaxWidthShare, kLooseTolerance);
            EXPECT_LT(height, share);
        }
        else
        {
            EXPECT_NEAR(height, share, kLooseTolerance);
            EXPECT_LE(width, COrbitCamera::kMaxWidthShare + kLooseTolerance);
        }
        EXPECT_LE(std::max({-xLow, xHigh, -yLow, yHigh}), 1.0f) << "inside the view";
    }
}

// F frames from where the user turned the camera: the angle stays, the box comes into view.
TEST(OrbitCamera, FrameKeepsTheAngleTheCameraWasTurnedTo)
{
    COrbitCamera camera;
    camera.Drag(120.0f, -40.0f);
    const float yaw = camera.yaw, pitch = camera.pitch;
    ASSERT_NE(yaw, 0.0f);
    camera.Frame(vec(-1, 0, -1), vec(1, 4, 1), 45.0f);
    EXPECT_EQ(camera.yaw, yaw);
    EXPECT_EQ(camera.pitch, pitch);
    EXPECT_NEAR(camera.target.y, 2.0f, 1e-6f);
}
