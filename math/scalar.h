// Scalar helpers that go with the vector types: linear interpolation and a random number in a range.
#pragma once

#include "math/vec.h"

// Radians per degree: the engine's interfaces take angles in degrees, the trigonometry radians.
constexpr float kDegToRad = 0.017453292f;

inline float Lerp(float t, float a, float b)
{
    return a + (b - a) * t;
}
inline vec Lerp(float t, const vec& a, const vec& b)
{
    return vec(Lerp(t, a.x, b.x), Lerp(t, a.y, b.y), Lerp(t, a.z, b.z));
}

// a when b == a (no random number drawn); otherwise a + (b - a) * (rand() / 32768), in [a, b).
// Uses the unseeded standard generator, so every run draws the same sequence.
float RandomRange(float a, float b);
