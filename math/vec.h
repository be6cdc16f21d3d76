// vec: a point or direction in 3-D, three single-precision floats and nothing else.
// Used by every subsystem; angles handed to the rotations are in degrees.
#pragma once

#include <cmath>

struct vec
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    vec() = default;
    vec(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    explicit vec(float s) : x(s), y(s), z(s) {}

    vec& Set(float ax, float ay, float az)
    {
        x = ax;
        y = ay;
        z = az;
        return *this;
    }
    vec& Zero() { return Set(0.0f, 0.0f, 0.0f); }

    vec& operator+=(const vec& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }

    // Divides by the length; a vector of length exactly 0 becomes (0, 0, 0).
    vec& Normalize();

    // Rotates about the Y axis by angle degrees.
    vec& RotateY(float angle);

    // Rotates about axis (any non-zero length) by angle degrees, right-handed (Rodrigues).
    vec& Rotate(float angle, const vec& axis);
};

static_assert(sizeof(vec) == 3 * sizeof(float), "vec must be exactly three floats");

inline vec operator+(const vec& a, const vec& b) { return vec(a.x + b.x, a.y + b.y, a.z + b.z); }
inline vec operator-(const vec& a, const vec& b) { return vec(a.x - b.x, a.y - b.y, a.z - b.z); }
inline vec operator*(float s, const vec& v) { return vec(s * v.x, s * v.y, s * v.z); }
inline vec operator*(const vec& v, float s) { return vec(v.x * s, v.y * s, v.z * s); }
// Component-wise product.
inline vec operator*(const vec& a, const vec& b) { return vec(a.x * b.x, a.y * b.y, a.z * b.z); }
inline vec operator-(const vec& v) { return vec(-v.x, -v.y, -v.z); }

inline float Dot(const vec& a, const vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec Cross(const vec& a, const vec& b)
{
    return vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
