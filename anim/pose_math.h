// The per-bone arithmetic of the frame pass, inlined: the 4x4 product in SSE (the same operations
// in the same order as mat4's operator*, so the results are the same bit for bit) and the animated
// local pose of a bone. Used by CBone::RebuildPose and CBoneMixerSet's pass; no state.
#pragma once

#include "math/mat4.h"
#include "math/vec.h"
#include "math/vec4.h"

#include <cmath>
#include <xmmintrin.h>

// r = a * b; r may alias a or b. Column j of r is ((a0 * b0j + a1 * b1j) + a2 * b2j) + a3 * b3j with
// a0..a3 the columns of a: every element summed in the order of the scalar product, without fused
// multiply-adds.
inline void MulMat4(const mat4& a, const mat4& b, mat4& r)
{
    const __m128 a0 = _mm_loadu_ps(a.m + 0);
    const __m128 a1 = _mm_loadu_ps(a.m + 4);
    const __m128 a2 = _mm_loadu_ps(a.m + 8);
    const __m128 a3 = _mm_loadu_ps(a.m + 12);
    __m128 c[4];
    for (int j = 0; j < 4; ++j)
    {
        const float* bj = b.m + 4 * j;
        const __m128 s01 = _mm_add_ps(_mm_mul_ps(a0, _mm_set1_ps(bj[0])), _mm_mul_ps(a1, _mm_set1_ps(bj[1])));
        const __m128 s012 = _mm_add_ps(s01, _mm_mul_ps(a2, _mm_set1_ps(bj[2])));
        c[j] = _mm_add_ps(s012, _mm_mul_ps(a3, _mm_set1_ps(bj[3])));
    }
    for (int j = 0; j < 4; ++j)
        _mm_storeu_ps(r.m + 4 * j, c[j]);
}

// The rotation a pose is built from: q scaled to unit length, q * (1 / sqrt(q . q)); a zero (or not
// finite-length) q is used as it is, so a zero rotation still gives the identity block. The blend of
// a cross-fade is shorter than 1 and would otherwise scale the bone.
inline vec4 PoseRotation(const vec4& q)
{
    const float d = Dot4(q, q);
    if (!(d > 0.0f) || !std::isfinite(d))
        return q;
    return q * (1.0f / std::sqrt(d));
}

// pose = bind_local * M, M the identity with the rotation block of PoseRotation(rotation) and the
// translation position: the animated transform relative to the parent.
inline void BuildPose(const mat4& bind_local, const vec4& rotation, const vec& position, mat4& pose)
{
    // mat4::SetRotation's formulas, inlined.
    const vec4 q = PoseRotation(rotation);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    mat4 m;
    m.m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m.m[4] = 2.0f * x * y - 2.0f * z * w;
    m.m[8] = 2.0f * x * z + 2.0f * y * w;
    m.m[1] = 2.0f * x * y + 2.0f * z * w;
    m.m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m.m[9] = 2.0f * y * z - 2.0f * x * w;
    m.m[2] = 2.0f * x * z - 2.0f * y * w;
    m.m[6] = 2.0f * y * z + 2.0f * x * w;
    m.m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    MulMat4(bind_local, m, pose);
}
