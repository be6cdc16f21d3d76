// vec4: four single-precision floats; as a rotation quaternion the vector part is x, y, z and the
// scalar w comes last. Used by the curve graphs, mixers, skeletons and file readers.
#pragma once

struct vec4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    vec4() = default;
    vec4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    vec4& Set(float ax, float ay, float az, float aw)
    {
        x = ax;
        y = ay;
        z = az;
        w = aw;
        return *this;
    }
    vec4& Zero() { return Set(0.0f, 0.0f, 0.0f, 0.0f); }

    vec4& operator+=(const vec4& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        w += b.w;
        return *this;
    }

    // Spherical interpolation of two rotations along the shortest arc, t in [0, 1]; the result
    // is written into the receiver, not renormalised.
    vec4& Slerp(const vec4& from, const vec4& to, float t);
};

static_assert(sizeof(vec4) == 4 * sizeof(float), "vec4 must be exactly four floats");

inline vec4 operator*(const vec4& v, float s) { return vec4(v.x * s, v.y * s, v.z * s, v.w * s); }

// Four-component dot product.
inline float Dot4(const vec4& a, const vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The quaternion product a * b (Hamilton's): as rotations, b first and then a, so the rotation
// matrix of a * b is a's times b's (mat4::SetRotation). Not renormalised.
inline vec4 QuatProduct(const vec4& a, const vec4& b)
{
    return vec4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// The conjugate (-x, -y, -z, w): the inverse rotation of a unit quaternion.
inline vec4 QuatConjugate(const vec4& q) { return vec4(-q.x, -q.y, -q.z, q.w); }

// Restores a rotation stored in a file as x, y, z: w is the negative root of 1 - x² - y² - z²,
// or 0 when that is not positive.
vec4 QuatFromXYZ(float x, float y, float z);
