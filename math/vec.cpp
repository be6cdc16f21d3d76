// Rotations and normalisation of vec.
#include "math/vec.h"

#include "math/scalar.h"

// Each operation changes the receiver in place and returns it, so calls can be chained; Rotate
// also uses Normalize, on a copy of its axis.
vec& vec::Normalize()
{
    const float len = Length();
    if (len == 0.0f)
        return Zero();
    x /= len;
    y /= len;
    z /= len;
    return *this;
}

vec& vec::RotateY(float angle)
{
    const float a = angle * kDegToRad;
    const float cs = std::cos(a);
    const float sn = std::sin(a);
    const float nx = x * cs + z * sn;
    const float nz = -x * sn + z * cs;
    // Stored only now because both sums need the old x and z. At 90 degrees (1, 0, 0) becomes (0,
    // 0, -1), up to rounding.
    x = nx;
    z = nz;
    return *this;
}

vec& vec::Rotate(float angle, const vec& axis)
{
    // The copy leaves the caller's axis unscaled. A zero axis stays zero, and the matrix then
    // merely scales the vector by cs.
    vec a = axis;
    a.Normalize();
    const float rad = angle * kDegToRad;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    const float k = 1.0f - cs;
    const float vx = x, vy = y, vz = z;
    x = (cs + k * a.x * a.x) * vx + (k * a.x * a.y - a.z * sn) * vy + (k * a.x * a.z + a.y * sn) * vz;
    y = (k * a.x * a.y + a.z * sn) * vx + (cs + k * a.y * a.y) * vy + (k * a.y * a.z - a.x * sn) * vz;
    z = (k * a.x * a.z - a.y * sn) * vx + (k * a.y * a.z + a.x * sn) * vy + (cs + k * a.z * a.z) * vz;
    return *this;
}
