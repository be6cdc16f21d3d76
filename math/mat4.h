// mat4: a 4x4 transform, sixteen floats in column-major order (row i, column j is element 4j + i),
// handed to OpenGL as it lies in memory. Points are column vectors; M * P applies P first.
#pragma once

#include "math/vec.h"
#include "math/vec4.h"

struct mat4
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    mat4() = default;

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    // Element in row i, column j.
    float At(int i, int j) const { return m[4 * j + i]; }

    mat4& Identity();

    // M = M * T(v).
    mat4& Translate(const vec& v);
    // M = M * S(sx, sy, sz).
    mat4& Scale(float sx, float sy, float sz);
    // Elements 12, 13, 14 only.
    mat4& SetTranslation(float x, float y, float z);
    mat4& SetTranslation(const vec& v) { return SetTranslation(v.x, v.y, v.z); }
    // Upper-left 3x3 block from nine values given row by row / column by column.
    mat4& SetRotationRows(const float r[9]);
    mat4& SetRotationColumns(const float c[9]);
    // Upper-left 3x3 block from a unit quaternion (x, y, z, w); everything else is left as it was.
    mat4& SetRotation(float x, float y, float z, float w);
    mat4& SetRotation(const vec4& q) { return SetRotation(q.x, q.y, q.z, q.w); }
    // Quaternion of the upper-left 3x3 block, not renormalised.
    vec4 ToQuaternion() const;
    // Classical adjugate inverse; a singular matrix yields non-finite elements.
    mat4 Inverse() const;
    // One reciprocal, then sixteen multiplications.
    mat4& operator/=(float s);
    // M = M * P; fovy in degrees, turned into radians as fovy / 180 * pi (single precision).
    mat4& Perspective(float fovy, float aspect, float zNear, float zFar);
    // M = M * O.
    mat4& Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    vec GetTranslation() const { return vec(m[12], m[13], m[14]); }
};

static_assert(sizeof(mat4) == 16 * sizeof(float), "mat4 must be exactly sixteen floats");

// The product A * B, formed in a temporary so aliasing operands are safe.
mat4 operator*(const mat4& a, const mat4& b);

// Transforms a point (w = 1) by an affine matrix.
inline vec TransformPoint(const mat4& a, const vec& p)
{
    return vec(a.m[0] * p.x + a.m[4] * p.y + a.m[8] * p.z + a.m[12],
               a.m[1] * p.x + a.m[5] * p.y + a.m[9] * p.z + a.m[13],
               a.m[2] * p.x + a.m[6] * p.y + a.m[10] * p.z + a.m[14]);
}
