// Rotation helpers of the demo-data generator: quaternions from axis and angle (products and
// conjugates are math/vec4.h's), and small scalar shaping functions for procedural motion.
#pragma once

#include "math/scalar.h"
#include "math/vec.h"
#include "math/vec4.h"

constexpr float kPi = 3.14159265358979f;

// Unit quaternion of a right-handed rotation about axis (any non-zero length) by degrees.
vec4 QuatAxisAngle(const vec& axis, float degrees);
// The rotation applied to a vector.
vec QuatRotate(const vec4& q, const vec& v);
// q scaled to unit length; the identity when q is zero.
vec4 QuatNormalize(const vec4& q);
// Rotation by x degrees about X, then y about Y, then z about Z (applied in that order).
vec4 QuatEulerXYZ(float x, float y, float z);
// The same rotation with w <= 0 (the sign the files keep).
vec4 QuatNegativeW(const vec4& q);

inline float Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}
// 0 below edge0, 1 above edge1, a smooth cubic step in between (edge0 < edge1).
float SmoothStep(float edge0, float edge1, float x);
// A smooth bump of the cycle phase p (in cycles): 1 at centre, falling to 0 at centre +- width,
// repeating every cycle.
float CyclicBump(float p, float centre, float width);
