// Orbit camera arithmetic.
#include "viewer/orbit_camera.h"

#include "math/vector_math.h"

#include <algorithm>
#include <cmath>

// Keeps a camera as target, distance, yaw and pitch, and derives the eye point and view matrix
// from them on demand. Frame, Drag and Zoom change only these four values, so no stored matrix can
// go stale.
void COrbitCamera::Frame(const vec& boxMin, const vec& boxMax, float fovDegrees)
{
    target = vec((boxMin.x + boxMax.x) * 0.5f, (boxMin.y + boxMax.y) * 0.5f, (boxMin.z + boxMax.z) * 0.5f);
    const vec size(boxMax.x - boxMin.x, boxMax.y - boxMin.y, boxMax.z - boxMin.z);
    const float radius =
        std::max(0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z), kMinDistance);
    const float halfFov = 0.5f * fovDegrees * 3.14159265f / 180.0f;
    // A sphere of this radius just touches the view cone at radius / sin(halfFov): radius 100 at
    // 60 degrees gives 200, and the margin makes it 220.
    distance = radius / std::sin(std::max(halfFov, 0.05f)) * 1.1f;
    yaw = 0.0f;
    pitch = 0.2f;
}

void COrbitCamera::Drag(float dx, float dy)
{
    yaw -= dx * kTurnPerPixel;
    // Short of vertical, forward never becomes parallel to +Y, where Cross in GetViewMatrix would
    // give a zero right vector.
    pitch = std::clamp(pitch + dy * kTurnPerPixel, -kMaxPitch, kMaxPitch);
}

void COrbitCamera::Zoom(float notches)
{
    distance = std::max(distance * std::pow(kZoomPerNotch, notches), kMinDistance);
}

vec COrbitCamera::GetEye() const
{
    const float c = std::cos(pitch);
    return vec(target.x + distance * c * std::sin(yaw), target.y + distance * std::sin(pitch),
               target.z + distance * c * std::cos(yaw));
}

mat4 COrbitCamera::GetViewMatrix() const
{
    const vec eye = GetEye();
    vec forward(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    forward.Normalize();
    vec right = Cross(forward, vec(0.0f, 1.0f, 0.0f));
    right.Normalize();
    vec up = Cross(right, forward);
    const float rows[9] = {right.x, right.y, right.z, up.x, up.y, up.z, -forward.x, -forward.y, -forward.z};
    mat4 m;
    m.SetRotationRows(rows);
    m.Translate(-eye);
    return m;
}
