// CCamera: reset frame and view matrix, keys, the mouse displacement from the configured centre, the
// pole clamp, and the cursor's display counter.
#include "demo/camera.h"

#include "core/config.h"
#include "core/input.h"
#include "platform/cursor.h"
#include "support/tolerances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
const float kDegree = 0.017453292f; // radians

// The cursor's display count, left as it was.
int CursorCount()
{
    ::ShowCursor(true);
    return ::ShowCursor(false);
}

// Every test starts with all keys up, the recorded cursor at (0, 0) and a client size whose centre is
// (0, 0), so that the cursor counts as centred; tests that want a displacement set the size.
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CInput::Instance().Reset();
        CConfig::Instance().Reset();
        CConfig::Instance().width = 0;
        CConfig::Instance().height = 0;
    }
    void TearDown() override
    {
        CInput::Instance().Reset();
        CConfig::Instance().Reset();
    }

    void ExpectResetFrame(const CCamera& c)
    {
        EXPECT_VEC_NEAR(c.position, vec(0, 0, 0), kFloatTolerance);
        EXPECT_VEC_NEAR(c.forward, vec(0, 0, 1), kFloatTolerance);
        EXPECT_VEC_NEAR(c.up, vec(0, 1, 0), kFloatTolerance);
        EXPECT_VEC_NEAR(c.right, vec(-1, 0, 0), kFloatTolerance);
    }
};
} // namespace

TEST_F(CameraTest, ResetGivesViewRowsAndNoTranslation)
{
    CCamera camera;
    camera.position.Set(5, 6, 7);
    camera.Rotate(0.3f, 1.1f, 0.0f);
    camera.Reset();
    ExpectResetFrame(camera);

    const mat4 m = camera.GetViewMatrix();
    const float expected[4][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(m.At(i, j), expected[i][j]) << "row " << i << " column " << j;
}

TEST_F(CameraTest, ViewMatrixMovesTheEyeToTheOrigin)
{
    CCamera camera;
    camera.position.Set(10, -20, 30);
    camera.Rotate(0.4f, -0.7f, 0.0f);
    const mat4 m = camera.GetViewMatrix();
    EXPECT_VEC_NEAR(TransformPoint(m, camera.position), vec(0, 0, 0), kChainTolerance);
    // A point ahead of the eye lies on the negative Z axis of eye space; one above it on +Y.
    EXPECT_VEC_NEAR(TransformPoint(m, camera.position + camera.forward * 5.0f), vec(0, 0, -5),
                    kChainTolerance);
    EXPECT_VEC_NEAR(TransformPoint(m, camera.position + camera.up * 2.0f), vec(0, 2, 0), kChainTolerance);
    EXPECT_VEC_NEAR(TransformPoint(m, camera.position + camera.right * 3.0f), vec(3, 0, 0), kChainTolerance);
}

TEST_F(CameraTest, CentredCursorAndNoKeyLeaveEverythingUnchanged)
{
    CCamera camera;
    camera.position.Set(1, 2, 3);
    camera.Rotate(0.2f, 0.5f, 0.0f);
    const vec position = camera.position, forward = camera.forward, up = camera.up, right = camera.right;
    for (int i = 0; i < 10; ++i)
        camera.Move(6.0f);
    EXPECT_VEC_NEAR(camera.position, position, 0.0f);
    EXPECT_VEC_NEAR(camera.forward, forward, kFloatTolerance);
    EXPECT_VEC_NEAR(camera.up, up, kFloatTolerance);
    EXPECT_VEC_NEAR(camera.right, right, kFloatTolerance);
}

TEST_F(CameraTest, MovementKeysMoveByOneStepAlongTheirAxis)
{
    struct Case
    {
        const char* keys;
        vec expected; // from the reset frame: forward +Z, right -X
    };
    const Case cases[] = {
        {"W", vec(0, 0, 6)},  {"S", vec(0, 0, -6)}, {"A", vec(6, 0, 0)},
        {"D", vec(-6, 0, 0)}, {"WS", vec(0, 0, 0)}, {"WD", vec(-6, 0, 6)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        CInput::Instance().Reset();
        CCamera camera;
        for (const char* k = c.keys; *k; ++k)
            CInput::Instance().PressKey(static_cast<BYTE>(*k));
        camera.Move(6.0f);
        EXPECT_VEC_NEAR(camera.position, c.expected, kFloatTolerance);
        EXPECT_VEC_NEAR(camera.forward, vec(0, 0, 1), kFloatTolerance);
    }
}

TEST_F(CameraTest, WMovesAlongTheTurnedForward)
{
    CCamera camera;
    camera.Rotate(0.0f, 90.0f * kDegree, 0.0f); // yaw a quarter turn: forward becomes +X
    EXPECT_VEC_NEAR(camera.forward, vec(1, 0, 0), kFloatTolerance);
    CInput::Instance().PressKey('W');
    camera.Move(6.0f);
    EXPECT_VEC_NEAR(camera.position, vec(6, 0, 0), kFloatTolerance);
    EXPECT_NEAR(camera.position.Length(), 6.0f, kFloatTolerance);
}

// Regression: a W pressed and released before the frame (both messages handled together) did not
// move the camera; the tap counts for one frame.
TEST_F(CameraTest, RegressionTappedMovementKeyMovesForOneFrame)
{
    CCamera camera;
    CInput& input = CInput::Instance();
    input.OnMessage(nullptr, WM_KEYDOWN, 'W', 0);
    input.OnMessage(nullptr, WM_KEYUP, 'W', 0);
    camera.Move(6.0f);
    EXPECT_VEC_NEAR(camera.position, vec(0, 0, 6), kFloatTolerance);
    input.EndFrame();
    camera.Move(6.0f);
    EXPECT_VEC_NEAR(camera.position, vec(0, 0, 6), kFloatTolerance); // once
}

TEST_F(CameraTest, HoldingRKeepsTheCameraAtTheOrigin)
{
    CCamera camera;
    camera.position.Set(100, 50, -20);
    camera.Rotate(0.5f, 0.5f, 0.0f);
    CInput::Instance().PressKey('R');
    for (int i = 0; i < 5; ++i)
    {
        camera.Move(6.0f);
        ExpectResetFrame(camera);
    }
    // R resets first, so a movement key held with it moves one step from the origin.
    CInput::Instance().PressKey('W');
    camera.Move(6.0f);
    EXPECT_VEC_NEAR(camera.position, vec(0, 0, 6), kFloatTolerance);
}

TEST_F(CameraTest, CursorDisplacementFromTheConfiguredCentreTurnsTheView)
{
    // The recorded cursor stays at (0, 0); with an 801 x 601 client the centre is (400, 300), so the
    // cursor sits 400 pixels left of and 300 above the centre: yaw +0.4, pitch +0.3 radians.
    CConfig::Instance().width = 801;
    CConfig::Instance().height = 601;
    CCamera camera;
    camera.Move(0.0f);
    const float yaw = 0.4f, pitch = 0.3f;
    EXPECT_VEC_NEAR(camera.forward,
                    vec(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)),
                    kFloatTolerance);
    EXPECT_VEC_NEAR(camera.right, vec(-std::cos(yaw), 0, std::sin(yaw)), kFloatTolerance);
    EXPECT_NEAR(Dot(camera.up, camera.forward), 0.0f, kFloatTolerance);
    EXPECT_VEC_NEAR(camera.position, vec(0, 0, 0), 0.0f);
}

TEST_F(CameraTest, PitchPastTheVerticalStopsOnThePole)
{
    struct Case
    {
        float pitchDegrees;
        vec forward;
        vec up; // the reset up turned by 90 degrees about right (-X)
    };
    const Case cases[] = {
        {100.0f, vec(0, 1, 0), vec(0, 0, -1)},
        {179.0f, vec(0, 1, 0), vec(0, 0, -1)},
        {-100.0f, vec(0, -1, 0), vec(0, 0, 1)},
        {-150.0f, vec(0, -1, 0), vec(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pitchDegrees);
        CCamera camera;
        camera.Rotate(c.pitchDegrees * kDegree, 0.0f, 0.0f);
        EXPECT_VEC_NEAR(camera.forward, c.forward, kFloatTolerance);
        EXPECT_VEC_NEAR(camera.up, c.up, kFloatTolerance);
        EXPECT_VEC_NEAR(camera.right, vec(-1, 0, 0), kFloatTolerance);
    }
}

TEST_F(CameraTest, StoppingOnThePoleSurvivesACosineRoundedPastOne)
{
    // A forward a hair longer than unit (as rounding leaves it) that points almost straight up:
    // its cosine to the pole comes out as 1.0000001, whose arc cosine is not a number. Pitching on
    // over the pole must still stop on it with a finite frame, up turned by (almost) nothing.
    for (const vec& forward : {vec(0, 1.0000001f, 0.0003f), vec(0, -1.0000001f, 0.0003f)})
    {
        SCOPED_TRACE(forward.y);
        CCamera camera;
        camera.forward = forward;
        camera.up = vec(0, -forward.z, forward.y > 0 ? 1.0f : -1.0f);
        const vec up = camera.up;
        ASSERT_GT(std::fabs(Dot(forward, vec(0, 1, 0))), 1.0f) << "the case needs a cosine past one";
        camera.Rotate((forward.y > 0 ? 10.0f : -10.0f) * kDegree, 0.0f, 0.0f);
        EXPECT_VEC_NEAR(camera.forward, vec(0, forward.y > 0 ? 1.0f : -1.0f, 0), 0.0f);
        EXPECT_TRUE(std::isfinite(camera.up.x) && std::isfinite(camera.up.y) && std::isfinite(camera.up.z));
        EXPECT_VEC_NEAR(camera.up, up * (1.0f / up.Length()), kLooseTolerance);
        EXPECT_VEC_NEAR(camera.right, vec(-1, 0, 0), kFloatTolerance);
    }
}

TEST_F(CameraTest, PitchBelowTheVerticalTurnsNormally)
{
    CCamera camera;
    camera.Rotate(80.0f * kDegree, 0.0f, 0.0f);
    EXPECT_VEC_NEAR(camera.forward, vec(0, std::sin(80.0f * kDegree), std::cos(80.0f * kDegree)),
                    kFloatTolerance);
    EXPECT_VEC_NEAR(camera.up, vec(0, std::cos(80.0f * kDegree), -std::sin(80.0f * kDegree)),
                    kFloatTolerance);
}

TEST_F(CameraTest, AtThePoleOnlyPitchesBackTowardsTheHorizonTakeEffect)
{
    CCamera camera;
    camera.Rotate(95.0f * kDegree, 0.0f, 0.0f);
    ASSERT_EQ(camera.forward.y, 1.0f);
    const vec up = camera.up;

    camera.Rotate(0.3f, 0.0f, 0.0f); // further up: nothing
    EXPECT_VEC_NEAR(camera.forward, vec(0, 1, 0), 0.0f);
    EXPECT_VEC_NEAR(camera.up, up, 0.0f);

    camera.Rotate(-0.5f, 0.0f, 0.0f); // down again, facing +Z as before
    EXPECT_VEC_NEAR(camera.forward, vec(0, std::cos(0.5f), std::sin(0.5f)), kFloatTolerance);
    EXPECT_VEC_NEAR(camera.up, vec(0, std::sin(0.5f), -std::cos(0.5f)), kFloatTolerance);

    // The same at the lower pole.
    CCamera low;
    low.Rotate(-95.0f * kDegree, 0.0f, 0.0f);
    ASSERT_EQ(low.forward.y, -1.0f);
    low.Rotate(-0.3f, 0.0f, 0.0f);
    EXPECT_VEC_NEAR(low.forward, vec(0, -1, 0), 0.0f);
    low.Rotate(0.5f, 0.0f, 0.0f);
    EXPECT_VEC_NEAR(low.forward, vec(0, -std::cos(0.5f), std::sin(0.5f)), kFloatTolerance);
}

TEST_F(CameraTest, YawAtThePoleKeepsLookingStraightUp)
{
    CCamera camera;
    camera.Rotate(120.0f * kDegree, 0.0f, 0.0f);
    camera.Rotate(0.0f, 1.0f, 0.0f);
    EXPECT_VEC_NEAR(camera.forward, vec(0, 1, 0), 0.0f);
    EXPECT_NEAR(Dot(camera.up, camera.right), 0.0f, kFloatTolerance);
    EXPECT_NEAR(camera.up.y, 0.0f, kFloatTolerance);
}

TEST_F(CameraTest, FrameStaysOrthonormalOverManyTurns)
{
    CCamera camera;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-0.3f, 0.3f); // radians per turn
    for (int i = 0; i < 2000; ++i)
    {
        const float pitch = angle(random);
        const float yaw = angle(random);
        camera.Rotate(pitch, yaw, 0.0f);
        ASSERT_NEAR(camera.forward.Length(), 1.0f, kChainTolerance) << i;
        ASSERT_NEAR(camera.up.Length(), 1.0f, kChainTolerance) << i;
        ASSERT_NEAR(camera.right.Length(), 1.0f, kChainTolerance) << i;
        ASSERT_NEAR(Dot(camera.forward, camera.up), 0.0f, kLooseTolerance) << i;
        ASSERT_NEAR(Dot(camera.forward, camera.right), 0.0f, kLooseTolerance) << i;
        ASSERT_NEAR(camera.right.y, 0.0f, kLooseTolerance) << i; // no roll: right stays horizontal
    }
}

TEST_F(CameraTest, CursorIsHiddenWhileTheCameraExists)
{
    const int before = CursorCount();
    {
        CCamera camera;
        EXPECT_EQ(CursorCount(), before - 1);
        {
            CCamera second;
            EXPECT_EQ(CursorCount(), before - 2);
        }
        EXPECT_EQ(CursorCount(), before - 1);
    }
    EXPECT_EQ(CursorCount(), before);
}
