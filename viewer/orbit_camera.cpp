// Orbit camera arithmetic.
#include "viewer/orbit_camera.h"

#include "math/vector_math.h"

#include <algorithm>
#include <cmath>

void COrbitCamera::Frame(const vec& boxMin, const vec& boxMax, float fovDegrees)
{
    target = vec((boxMin.x + boxMax.x) * 0.5f, (boxMin.y + boxMax.y) * 0.5f, (boxMin.z + boxMax.z) * 0.5f);
    const vec size(boxMax.x - boxMin.x, boxMax.y - boxMin.y, boxMax.z - boxMin.z);
    const float radius =
        std::max(0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z), kMinDistance);
    const float halfFov = 0.5f * fovDegrees * 3.14159265f / 180.0f;
    distance = radius / std::sin(std::max(halfFov, 0.05f)) * 1.1f; // from any side: yaw and pitch stay
}

void COrbitCamera::FramePoints(const std::vector<vec>& points, float aYaw, float aPitch, float fovDegrees,
                               float aspect, float heightShare)
{
    if (points.empty())
        return;
    vec low = points.front(), high = points.front();
    for (const vec& p : points)
    {
        low = vec(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = vec(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    target = vec((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
    yaw = aYaw;
    pitch = std::clamp(aPitch, -kMaxPitch, kMaxPitch);
    distance = 1.0f;
    // The view's axes do not depend on the distance: the eye at distance 1 gives them.
    const mat4 view = GetViewMatrix();
    const vec right(view.At(0, 0), view.At(0, 1), view.At(0, 2));
    const vec up(view.At(1, 0), view.At(1, 1), view.At(1, 2));
    const vec back(view.At(2, 0), view.At(2, 1), view.At(2, 2)); // from the target towards the eye

    const float halfTan = std::tan(std::max(0.5f * fovDegrees * 3.14159265f / 180.0f, 0.05f));
    const float maxHeight =
        2.0f * std::clamp(heightShare, 0.01f, 1.0f) * halfTan; // view-plane units at depth 1
    const float maxWidth = 2.0f * kMaxWidthShare * halfTan * std::max(aspect, 0.01f);
    float nearest = 0.0f; // how far the points reach towards the eye from the target
    for (const vec& p : points)
        nearest = std::max(nearest, Dot(p - target, back));
    // Whether every point fits at distance d: the spread of x / depth and y / depth over the points.
    const auto fits = [&](float d)
    {
        float xLow = 0.0f, xHigh = 0.0f, yLow = 0.0f, yHigh = 0.0f;
        for (const vec& p : points)
        {
            const vec rel = p - target;
            const float depth = d - Dot(rel, back);
            const float x = Dot(rel, right) / depth, y = Dot(rel, up) / depth;
            xLow = std::min(xLow, x), xHigh = std::max(xHigh, x);
            yLow = std::min(yLow, y), yHigh = std::max(yHigh, y);
        }
        return yHigh - yLow <= maxHeight && xHigh - xLow <= maxWidth;
    };
    // The spread shrinks as the eye backs off: bisect between a distance that does not fit and one
    // that does.
    float lo = nearest + kMinDistance, hi = 2.0f * lo;
    for (int i = 0; i < 64 && !fits(hi); ++i)
        hi *= 2.0f;
    for (int i = 0; i < 40 && !fits(lo); ++i)
    {
        const float mid = 0.5f * (lo + hi);
        (fits(mid) ? hi : lo) = mid;
    }
    distance = fits(lo) ? lo : hi;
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
