// mat4 operations, all in single precision; products go through a temporary so operands may alias.
#include "math/mat4.h"

#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979323846f; // rounds to 3.1415927f
} // namespace

// In 4j + i numbering the diagonal elements are 0, 5, 10 and 15, the multiples of 5, so one test
// on the index is enough.
mat4& mat4::Identity()
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return *this;
}

// Element 4j + i is row i of a times column j of b. The result is returned by value, which lets
// Perspective and Ortho write *this = *this * p.
mat4 operator*(const mat4& a, const mat4& b)
{
    mat4 r;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            r.m[4 * j + i] = a.m[i] * b.m[4 * j] + a.m[4 + i] * b.m[4 * j + 1] + a.m[8 + i] * b.m[4 * j + 2] +
                             a.m[12 + i] * b.m[4 * j + 3];
    return r;
}

// Multiplies out only the column that T(v) changes. The loop reads columns 0 to 2 and writes
// column 3, so it can work in place. Row 3 is included, so the result also holds when the matrix
// already contains a projection.
mat4& mat4::Translate(const vec& v)
{
    for (int i = 0; i < 4; ++i)
        m[12 + i] += m[i] * v.x + m[4 + i] * v.y + m[8 + i] * v.z;
    return *this;
}

// Each factor multiplies a whole column. Column 3 stays untouched, so an existing translation is
// not scaled.
mat4& mat4::Scale(float sx, float sy, float sz)
{
    for (int i = 0; i < 4; ++i)
    {
        m[i] *= sx;
        m[4 + i] *= sy;
        m[8 + i] *= sz;
    }
    return *this;
}

// Overwrites the translation, whereas Translate adds an offset carried through the current axes.
mat4& mat4::SetTranslation(float x, float y, float z)
{
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return *this;
}

// The source is row-major and the storage column-major, so r[1] (row 0, column 1) lands in m[4].
mat4& mat4::SetRotationRows(const float r[9])
{
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m[4 * col + row] = r[3 * row + col];
    return *this;
}

mat4& mat4::SetRotationColumns(const float c[9])
{
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            m[4 * col + row] = c[3 * col + row];
    return *this;
}

// The diagonal terms rely on unit length: (0, 0, 1, 0) gives m[0] = -1, a half turn about Z, but
// (0, 0, 2, 0) would give -7, which is no rotation.
mat4& mat4::SetRotation(float x, float y, float z, float w)
{
    m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m[4] = 2.0f * x * y - 2.0f * z * w;
    m[8] = 2.0f * x * z + 2.0f * y * w;
    m[1] = 2.0f * x * y + 2.0f * z * w;
    m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m[9] = 2.0f * y * z - 2.0f * x * w;
    m[2] = 2.0f * x * z - 2.0f * y * w;
    m[6] = 2.0f * y * z + 2.0f * x * w;
    m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return *this;
}

// Inverts SetRotation. The block must be a pure rotation, since scale would distort the sums under
// the roots. q and -q give the same matrix, so the sign of the input quaternion may not survive a
// round trip.
vec4 mat4::ToQuaternion() const
{
    // For a rotation t equals 4w², so s is 4w and m[6] - m[9] = 4xw yields x. The identity has t =
    // 4, s = 4 and gives (0, 0, 0, 1).
    const float t = 1.0f + m[0] + m[5] + m[10];
    if (t > 1e-7f)
    {
        const float s = 2.0f * std::sqrt(t);
        return vec4((m[6] - m[9]) / s, (m[8] - m[2]) / s, (m[1] - m[4]) / s, s / 4.0f);
    }
    // With w near zero the division above would blow up, so the largest diagonal element picks the
    // largest of x, y and z as divisor. A half turn about X has diagonal 1, -1, -1: t is 0, s is 4
    // and the result is (1, 0, 0, 0).
    if (m[0] > m[5] && m[0] > m[10])
    {
        const float s = 2.0f * std::sqrt(1.0f + m[0] - m[5] - m[10]);
        return vec4(s / 4.0f, (m[1] + m[4]) / s, (m[8] + m[2]) / s, (m[6] - m[9]) / s);
    }
    if (m[5] > m[10])
    {
        const float s = 2.0f * std::sqrt(1.0f + m[5] - m[0] - m[10]);
        return vec4((m[1] + m[4]) / s, s / 4.0f, (m[6] + m[9]) / s, (m[8] - m[2]) / s);
    }
    const float s = 2.0f * std::sqrt(1.0f + m[10] - m[0] - m[5]);
    return vec4((m[8] + m[2]) / s, (m[6] + m[9]) / s, s / 4.0f, (m[1] - m[4]) / s);
}

// Fills inv with the transposed cofactors, then divides by the determinant. For a diagonal of 2,
// 2, 2, 1, r[0] is 4 and det is 8, giving 0.5.
mat4 mat4::Inverse() const
{
    mat4 inv;
    float* r = inv.m;
    const float* a = m;

    r[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    r[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    r[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    r[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    r[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    r[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    r[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    r[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    r[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    r[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    r[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    r[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    r[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    r[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    r[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    r[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    // Row 0 of the matrix against the first four cofactors.
    const float det = a[0] * r[0] + a[4] * r[1] + a[8] * r[2] + a[12] * r[3];
    // Must come after det, which is built from the undivided cofactors.
    inv /= det;
    return inv;
}

// Multiplying by a rounded reciprocal can differ in the last bit from dividing each element. With
// s = 0 the reciprocal is infinite and zero elements become NaN.
mat4& mat4::operator/=(float s)
{
    const float r = 1.0f / s;
    for (float& e : m)
        e *= r;
    return *this;
}

mat4& mat4::Perspective(float fovy, float aspect, float zNear, float zFar)
{
    // Degrees to radians as a division by 180, then a product with pi, each rounded to single
    // precision (not the product with kDegToRad: that differs by an ulp for many angles).
    const float theta = fovy / 180.0f * kPi;
    // Cotangent of half the vertical angle: 90 degrees gives f = 1, and a narrower angle gives a
    // larger f.
    const float f = std::cos(theta / 2.0f) / std::sin(theta / 2.0f);
    mat4 p;
    // A default mat4 is the identity, and its 1 in element 15 would add to the w that element 11
    // sets to -z.
    for (float& e : p.m)
        e = 0.0f;
    p.m[0] = f / aspect;
    p.m[5] = f;
    // Maps z = -zNear to -1 and z = -zFar to 1 after the divide by w. With planes 1 and 3,
    // elements 10 and 14 are -2 and -3: z = -1 gives -1 / 1, z = -3 gives 3 / 3. Equal planes
    // divide by zero.
    p.m[10] = (zFar + zNear) / (zNear - zFar);
    p.m[11] = -1.0f;
    p.m[14] = 2.0f * zFar * zNear / (zNear - zFar);
    *this = *this * p;
    return *this;
}

mat4& mat4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // Here the identity default is needed: element 15 stays 1, so w is unchanged.
    mat4 o;
    o.m[0] = 2.0f / (right - left);
    o.m[5] = 2.0f / (top - bottom);
    o.m[10] = -2.0f / (zFar - zNear);
    // Shifts the centre of the range to 0. For left 0 and right 640 the scale is 2 / 640 and the
    // offset -1, so x = 640 maps to 1.
    o.m[12] = -(right + left) / (right - left);
    o.m[13] = -(top + bottom) / (top - bottom);
    o.m[14] = -(zFar + zNear) / (zFar - zNear);
    *this = *this * o;
    return *this;
}
