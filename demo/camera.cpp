// Free flight, mouse turning with the pole clamp, and the view matrix of the demo's camera.
#include "demo/camera.h"

#include "core/config.h"
#include "core/input.h"
#include "math/scalar.h"
#include "render/renderer.h"

#include <cmath>

namespace
{
float ToDegrees(float radians)
{
    return radians / kDegToRad;
}
} // namespace

CCamera::CCamera()
{
    Reset();
    CInput::Instance().ShowCursor(false);
}

CCamera::~CCamera()
{
    CInput::Instance().ShowCursor(true);
}

void CCamera::Reset()
{
    position.Set(0.0f, 0.0f, 0.0f);
    forward.Set(0.0f, 0.0f, 1.0f);
    up.Set(0.0f, 1.0f, 0.0f);
    right.Set(-1.0f, 0.0f, 0.0f);
}

void CCamera::Update(float step)
{
    Move(step);
    Apply();
}

void CCamera::Move(float step)
{
    CInput& input = CInput::Instance();
    if (input.IsKeyDownForFrame(kKeyReset))
        Reset();

    float forwardMove = 0.0f;
    float sideMove = 0.0f;
    if (input.IsKeyDownForFrame(kKeyForward))
        forwardMove += step;
    if (input.IsKeyDownForFrame(kKeyBack))
        forwardMove -= step;
    if (input.IsKeyDownForFrame(kKeyLeft))
        sideMove -= step;
    if (input.IsKeyDownForFrame(kKeyRight))
        sideMove += step;

    // The displacement from the configured client centre, in screen pixels; the cursor goes back
    // there so that the next frame measures a fresh displacement.
    const CConfig& config = CConfig::Instance();
    const int cx = config.width / 2;
    const int cy = config.height / 2;
    const float yaw = -(input.GetMouseX() - static_cast<float>(cx)) * kMouseSensitivity;
    const float pitch = -(input.GetMouseY() - static_cast<float>(cy)) * kMouseSensitivity;
    input.SetCursorPos(cx, cy);

    Rotate(pitch, yaw, 0.0f);
    position += forward * forwardMove + right * sideMove;
}

void CCamera::Rotate(float pitch, float yaw, float /*roll*/)
{
    const float yawDegrees = ToDegrees(yaw);
    const float pitchDegrees = ToDegrees(pitch);

    forward.RotateY(yawDegrees);
    right.RotateY(yawDegrees);
    up.RotateY(yawDegrees);

    vec trial = forward;
    trial.Rotate(pitchDegrees, right);
    if (trial.x * forward.x < 0.0f || trial.z * forward.z < 0.0f)
    {
        // The pitch would carry the view over the vertical: stop exactly on the pole.
        const float sign = trial.y < 0.0f ? -1.0f : 1.0f;
        const vec pole = trial.y > 0.0f ? vec(0.0f, 1.0f, 0.0f) : vec(0.0f, -1.0f, 0.0f);
        float cosine = Dot(pole, forward);
        cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine); // acos of a rounded 1.0000001
        const float angle = sign * std::acos(cosine);
        up.Rotate(ToDegrees(angle), right);
        forward = pole;
    }
    else if (!(forward.y == 1.0f && pitch > 0.0f) && !(forward.y == -1.0f && pitch < 0.0f))
    {
        forward.Rotate(pitchDegrees, right);
        up.Rotate(pitchDegrees, right);
    }

    forward.Normalize();
    right.Normalize();
    up.Normalize();
}

mat4 CCamera::GetViewMatrix() const
{
    const float rows[9] = {right.x, right.y, right.z, up.x, up.y, up.z, -forward.x, -forward.y, -forward.z};
    mat4 m;
    m.SetRotationRows(rows);
    m.Translate(-position);
    return m;
}

void CCamera::Apply() const
{
    CRenderer::Instance().GetModelView() = GetViewMatrix();
}
