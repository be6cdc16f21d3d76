// The viewer's orbit camera: framing puts the whole box in view in front of the eye, dragging turns
// it with pitch held short of the poles, the wheel moves it in and out down to a minimum distance.
#include "support/tolerances.h"
#include "viewer/orbit_camera.h"

#include <gtest/gtest.h>

#include <cmath>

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
