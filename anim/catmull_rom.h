// Uniform Catmull-Rom spline helpers on vec (single precision): the point and the tangent of one
// segment P1 -> P2 at parameter t in [0, 1]. Used by the Catmull-Rom path.
#pragma once

#include "math/vec.h"

// The polynomial coefficients of one segment: point = 0.5 (2 P1 + a t + b t^2 + c t^3).
struct CATMULL_ROM_COEFFS
{
    vec a, b, c;
};

inline CATMULL_ROM_COEFFS CatmullRomCoeffs(const vec& p0, const vec& p1, const vec& p2, const vec& p3)
{
    CATMULL_ROM_COEFFS k;
    k.a = -p0 + p2;
    k.b = 2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3;
    k.c = -p0 + 3.0f * p1 - 3.0f * p2 + p3;
    return k;
}

// 0.5 (a + 2t b + 3t^2 c): the derivative of the point with respect to t.
inline vec CatmullRomTangent(float t, const CATMULL_ROM_COEFFS& k)
{
    return 0.5f * (k.a + (2.0f * t) * k.b + (3.0f * t * t) * k.c);
}

// 0.5 (2 P1 + (-P0 + P2) t + (2 P0 - 5 P1 + 4 P2 - P3) t^2 + (-P0 + 3 P1 - 3 P2 + P3) t^3).
inline vec CatmullRomPoint(float t, const vec& p0, const vec& p1, const vec& p2, const vec& p3)
{
    const CATMULL_ROM_COEFFS k = CatmullRomCoeffs(p0, p1, p2, p3);
    return 0.5f * (2.0f * p1 + k.a * t + k.b * (t * t) + k.c * (t * t * t));
}

inline vec CatmullRomTangent(float t, const vec& p0, const vec& p1, const vec& p2, const vec& p3)
{
    return CatmullRomTangent(t, CatmullRomCoeffs(p0, p1, p2, p3));
}
