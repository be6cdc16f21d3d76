// Quaternion and shaping helpers for procedural motion.
#include "tools/makedata/quat_util.h"

#include <cmath>

// Builds and applies x, y, z, w quaternions from angles in degrees, and eases scalars with a
// clamped cubic; nothing here keeps state between calls.
vec4 QuatAxisAngle(const vec& axis, float degrees)
{
    vec a = axis;
    a.Normalize();
    const float half = 0.5f * degrees * kDegToRad;
    const float s = std::sin(half);
    return vec4(a.x * s, a.y * s, a.z * s, std::cos(half));
}

vec QuatRotate(const vec4& q, const vec& v)
{
    // The conjugate stands in for the inverse, so q must be unit length or the result is scaled.
    const vec4 p = QuatProduct(QuatProduct(q, vec4(v.x, v.y, v.z, 0.0f)), QuatConjugate(q));
    return vec(p.x, p.y, p.z);
}

vec4 QuatNormalize(const vec4& q)
{
    const float len = std::sqrt(Dot4(q, q));
    if (len <= 0.0f)
        return vec4(0, 0, 0, 1);
    return q * (1.0f / len);
}

vec4 QuatEulerXYZ(float x, float y, float z)
{
    const vec4 qx = QuatAxisAngle(vec(1, 0, 0), x);
    const vec4 qy = QuatAxisAngle(vec(0, 1, 0), y);
    const vec4 qz = QuatAxisAngle(vec(0, 0, 1), z);
    // The rightmost factor acts first, hence qx sits innermost.
    return QuatNormalize(QuatProduct(qz, QuatProduct(qy, qx)));
}

vec4 QuatNegativeW(const vec4& q)
{
    // Negating all four components leaves the rotation unchanged.
    return q.w > 0.0f ? q * -1.0f : q;
}

float SmoothStep(float edge0, float edge1, float x)
{
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float CyclicBump(float p, float centre, float width)
{
    float d = p - centre;
    // With p = 0.95 and centre = 0.05, 0.9 wraps to -0.1; width 0.2 then gives t = 0.5.
    d -= std::floor(d + 0.5f); // distance to the nearest repetition, in [-0.5, 0.5)
    const float t = Clamp01(1.0f - std::fabs(d) / width);
    return t * t * (3.0f - 2.0f * t);
}
