// The per-bone arithmetic of the frame pass, inlined: the 4x4 product in SSE (the same operations
// in the same order as mat4's operator*, so the results are the same bit for bit) and the animated
// local pose of a bone. Used by CBone::RebuildPose and CBoneMixerSet's pass; no state.
#pragma once

#include "math/mat4.h"
#include "math/vec.h"
#include "math/vec4.h"

#include <cmath>
#include <immintrin.h>
#include <limits>

// The 4x4 product: column j of a * b is ((a0 * b0j + a1 * b1j) + a2 * b2j) + a3 * b3j with a0..a3 the
// columns of a, every element summed in the order of the scalar product, without fused
// multiply-adds.
// Column of a (columns a0..a3) times the column (b0, b1, b2, b3), summed left to right.
inline __m128 MulColumn(__m128 a0, __m128 a1, __m128 a2, __m128 a3, __m128 b)
{
    const __m128 s01 = _mm_add_ps(_mm_mul_ps(a0, _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 0, 0))),
                                  _mm_mul_ps(a1, _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 1, 1))));
    const __m128 s012 = _mm_add_ps(s01, _mm_mul_ps(a2, _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 2, 2))));
    return _mm_add_ps(s012, _mm_mul_ps(a3, _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 3, 3))));
}

// r = a * b; r may alias a or b.
inline void MulMat4(const mat4& a, const mat4& b, mat4& r)
{
    const __m128 a0 = _mm_loadu_ps(a.m + 0);
    const __m128 a1 = _mm_loadu_ps(a.m + 4);
    const __m128 a2 = _mm_loadu_ps(a.m + 8);
    const __m128 a3 = _mm_loadu_ps(a.m + 12);
    const __m128 c0 = MulColumn(a0, a1, a2, a3, _mm_loadu_ps(b.m + 0));
    const __m128 c1 = MulColumn(a0, a1, a2, a3, _mm_loadu_ps(b.m + 4));
    const __m128 c2 = MulColumn(a0, a1, a2, a3, _mm_loadu_ps(b.m + 8));
    const __m128 c3 = MulColumn(a0, a1, a2, a3, _mm_loadu_ps(b.m + 12));
    _mm_storeu_ps(r.m + 0, c0);
    _mm_storeu_ps(r.m + 4, c1);
    _mm_storeu_ps(r.m + 8, c2);
    _mm_storeu_ps(r.m + 12, c3);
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
    // mat4::SetRotation's formulas; M's columns go straight into the product.
    const vec4 q = PoseRotation(rotation);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const __m128 m0 = _mm_setr_ps(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w,
                                  2.0f * x * z - 2.0f * y * w, 0.0f);
    const __m128 m1 = _mm_setr_ps(2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z,
                                  2.0f * y * z + 2.0f * x * w, 0.0f);
    const __m128 m2 = _mm_setr_ps(2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w,
                                  1.0f - 2.0f * x * x - 2.0f * y * y, 0.0f);
    const __m128 m3 = _mm_setr_ps(position.x, position.y, position.z, 1.0f);
    const __m128 a0 = _mm_loadu_ps(bind_local.m + 0);
    const __m128 a1 = _mm_loadu_ps(bind_local.m + 4);
    const __m128 a2 = _mm_loadu_ps(bind_local.m + 8);
    const __m128 a3 = _mm_loadu_ps(bind_local.m + 12);
    _mm_storeu_ps(pose.m + 0, MulColumn(a0, a1, a2, a3, m0));
    _mm_storeu_ps(pose.m + 4, MulColumn(a0, a1, a2, a3, m1));
    _mm_storeu_ps(pose.m + 8, MulColumn(a0, a1, a2, a3, m2));
    _mm_storeu_ps(pose.m + 12, MulColumn(a0, a1, a2, a3, m3));
}

// ---- the same with AVX2, two columns per instruction (callers check for AVX2 first) -------------
// Only multiplications and additions, none fused, in the order above: the same results bit for bit.

// Columns (2h, 2h + 1) of a * b for the columns a0..a3 of a, each held twice.
__attribute__((target("avx2"))) inline __m256 MulColumns2(__m256 a0, __m256 a1, __m256 a2, __m256 a3,
                                                          __m256 b)
{
    const __m256 s01 = _mm256_add_ps(_mm256_mul_ps(a0, _mm256_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 0, 0))),
                                     _mm256_mul_ps(a1, _mm256_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 1, 1))));
    const __m256 s012 =
        _mm256_add_ps(s01, _mm256_mul_ps(a2, _mm256_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 2, 2))));
    return _mm256_add_ps(s012, _mm256_mul_ps(a3, _mm256_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 3, 3))));
}

// Columns (0, 1) and (2, 3) of bind_local * M, M as in BuildPose.
__attribute__((target("avx2"))) inline void PoseColumnsWide(const mat4& bind_local, const vec4& rotation,
                                                            const vec& position, __m256& c01, __m256& c23)
{
    const vec4 q = PoseRotation(rotation);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const __m256 m01 = _mm256_setr_ps(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w,
                                      2.0f * x * z - 2.0f * y * w, 0.0f, 2.0f * x * y - 2.0f * z * w,
                                      1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z + 2.0f * x * w, 0.0f);
    const __m256 m23 =
        _mm256_setr_ps(2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w,
                       1.0f - 2.0f * x * x - 2.0f * y * y, 0.0f, position.x, position.y, position.z, 1.0f);
    const __m256 a0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bind_local.m + 0));
    const __m256 a1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bind_local.m + 4));
    const __m256 a2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bind_local.m + 8));
    const __m256 a3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bind_local.m + 12));
    c01 = MulColumns2(a0, a1, a2, a3, m01);
    c23 = MulColumns2(a0, a1, a2, a3, m23);
}

// world := parent_world * pose (pose itself for a root, parent_world null), then pose := world *
// inverse_bind, for the pose's columns (0, 1) and (2, 3) in registers: the chain of the frame pass
// without storing and reloading the matrices in between, the same products bit for bit.
__attribute__((target("avx2"))) inline void WorldSkinWide(__m256 p01, __m256 p23, const mat4* parent_world,
                                                          const mat4& inverse_bind, mat4& world, mat4& pose)
{
    __m256 w01 = p01, w23 = p23;
    if (parent_world)
    {
        const __m256 b0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(parent_world->m + 0));
        const __m256 b1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(parent_world->m + 4));
        const __m256 b2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(parent_world->m + 8));
        const __m256 b3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(parent_world->m + 12));
        w01 = MulColumns2(b0, b1, b2, b3, p01);
        w23 = MulColumns2(b0, b1, b2, b3, p23);
    }
    _mm256_storeu_ps(world.m + 0, w01);
    _mm256_storeu_ps(world.m + 8, w23);
    // world's columns, each held twice, straight from the registers
    const __m256 c0 = _mm256_permute2f128_ps(w01, w01, 0x00);
    const __m256 c1 = _mm256_permute2f128_ps(w01, w01, 0x11);
    const __m256 c2 = _mm256_permute2f128_ps(w23, w23, 0x00);
    const __m256 c3 = _mm256_permute2f128_ps(w23, w23, 0x11);
    _mm256_storeu_ps(pose.m + 0, MulColumns2(c0, c1, c2, c3, _mm256_loadu_ps(inverse_bind.m + 0)));
    _mm256_storeu_ps(pose.m + 8, MulColumns2(c0, c1, c2, c3, _mm256_loadu_ps(inverse_bind.m + 8)));
}

// The whole chain of a bone: pose := bind_local * M (as BuildPose; with animated false pose :=
// bind_local), then WorldSkinWide.
__attribute__((target("avx2"))) inline void
PoseWorldSkinWide(const mat4& bind_local, bool animated, const vec4& rotation, const vec& position,
                  const mat4* parent_world, const mat4& inverse_bind, mat4& world, mat4& pose)
{
    __m256 p01, p23;
    if (animated)
        PoseColumnsWide(bind_local, rotation, position, p01, p23);
    else
    {
        p01 = _mm256_loadu_ps(bind_local.m + 0);
        p23 = _mm256_loadu_ps(bind_local.m + 8);
    }
    WorldSkinWide(p01, p23, parent_world, inverse_bind, world, pose);
}

// The same with M's rotation columns already built (RotationColumns4).
__attribute__((target("avx2"))) inline void
PoseWorldSkinWide(const mat4& bind_local, const __m128 rotation[3], const vec& position,
                  const mat4* parent_world, const mat4& inverse_bind, mat4& world, mat4& pose)
{
    const __m256 m01 = _mm256_set_m128(rotation[1], rotation[0]);
    const __m256 m23 = _mm256_set_m128(_mm_setr_ps(position.x, position.y, position.z, 1.0f), rotation[2]);
    const __m256 a0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bind_local.m + 0));
    const __m256 a1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bind_local.m + 4));
    const __m256 a2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bind_local.m + 8));
    const __m256 a3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bind_local.m + 12));
    WorldSkinWide(MulColumns2(a0, a1, a2, a3, m01), MulColumns2(a0, a1, a2, a3, m23), parent_world,
                  inverse_bind, world, pose);
}

// ---- the same with AVX-512, a whole matrix per register (callers check for AVX-512F first) ------
// GCC 12's AVX-512 intrinsics start from a deliberately undefined register, which its
// uninitialised-value warnings take for a fault once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// a * b for the columns a0..a3 of a, each held four times: MulColumns2's operations on all four
// columns at once.
__attribute__((target("avx512f"))) inline __m512 MulColumns4(__m512 a0, __m512 a1, __m512 a2, __m512 a3,
                                                             __m512 b)
{
    const __m512 s01 = _mm512_add_ps(_mm512_mul_ps(a0, _mm512_permute_ps(b, _MM_SHUFFLE(0, 0, 0, 0))),
                                     _mm512_mul_ps(a1, _mm512_permute_ps(b, _MM_SHUFFLE(1, 1, 1, 1))));
    const __m512 s012 = _mm512_add_ps(s01, _mm512_mul_ps(a2, _mm512_permute_ps(b, _MM_SHUFFLE(2, 2, 2, 2))));
    return _mm512_add_ps(s012, _mm512_mul_ps(a3, _mm512_permute_ps(b, _MM_SHUFFLE(3, 3, 3, 3))));
}

// m's columns, each held four times.
__attribute__((target("avx512f"))) inline void ColumnsOf(const mat4& m, __m512 c[4])
{
    for (int k = 0; k < 4; ++k)
        c[k] = _mm512_broadcast_f32x4(_mm_loadu_ps(m.m + 4 * k));
}

// PoseWorldSkinWide with M's rotation columns already built, a matrix per register.
__attribute__((target("avx512f"))) inline void
PoseWorldSkin512(const mat4& bind_local, const __m128 rotation[3], const vec& position,
                 const mat4* parent_world, const mat4& inverse_bind, mat4& world, mat4& pose)
{
    const __m256 m01 = _mm256_set_m128(rotation[1], rotation[0]);
    const __m256 m23 = _mm256_set_m128(_mm_setr_ps(position.x, position.y, position.z, 1.0f), rotation[2]);
    const __m512 m = _mm512_castpd_ps(
        _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(m01)), _mm256_castps_pd(m23), 1));
    __m512 a[4];
    ColumnsOf(bind_local, a);
    __m512 w = MulColumns4(a[0], a[1], a[2], a[3], m);
    if (parent_world)
    {
        __m512 b[4];
        ColumnsOf(*parent_world, b);
        w = MulColumns4(b[0], b[1], b[2], b[3], w);
    }
    _mm512_storeu_ps(world.m, w);
    const __m512 c0 = _mm512_shuffle_f32x4(w, w, 0x00), c1 = _mm512_shuffle_f32x4(w, w, 0x55);
    const __m512 c2 = _mm512_shuffle_f32x4(w, w, 0xAA), c3 = _mm512_shuffle_f32x4(w, w, 0xFF);
    _mm512_storeu_ps(pose.m, MulColumns4(c0, c1, c2, c3, _mm512_loadu_ps(inverse_bind.m)));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// pose := bind_local * M with M's rotation columns already built (RotationColumns4): BuildPose's
// products.
inline void BuildPoseFromColumns(const mat4& bind_local, const __m128 rotation[3], const vec& position,
                                 mat4& pose)
{
    const __m128 a0 = _mm_loadu_ps(bind_local.m + 0);
    const __m128 a1 = _mm_loadu_ps(bind_local.m + 4);
    const __m128 a2 = _mm_loadu_ps(bind_local.m + 8);
    const __m128 a3 = _mm_loadu_ps(bind_local.m + 12);
    _mm_storeu_ps(pose.m + 0, MulColumn(a0, a1, a2, a3, rotation[0]));
    _mm_storeu_ps(pose.m + 4, MulColumn(a0, a1, a2, a3, rotation[1]));
    _mm_storeu_ps(pose.m + 8, MulColumn(a0, a1, a2, a3, rotation[2]));
    _mm_storeu_ps(pose.m + 12,
                  MulColumn(a0, a1, a2, a3, _mm_setr_ps(position.x, position.y, position.z, 1.0f)));
}

// The rotation blocks of four poses at once, a lane each with BuildPose's operations in its order:
// columns[l][j] = (m0j, m1j, m2j, 0) of M for PoseRotation(q_l), the quaternions q_l given a lane
// each of x, y, z, w.
inline void RotationColumnsOfLanes(__m128 x, __m128 y, __m128 z, __m128 w, __m128 columns[4][3])
{
    // PoseRotation: q * (1 / sqrt(q . q)) where q . q is above 0 and finite, q itself elsewhere.
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)),
                                _mm_mul_ps(w, w));
    const __m128 scale = _mm_and_ps(_mm_cmpgt_ps(d, _mm_setzero_ps()),
                                    _mm_cmplt_ps(d, _mm_set1_ps(std::numeric_limits<float>::infinity())));
    const __m128 k = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(d));
    const auto scaled = [&](__m128 v)
    { return _mm_or_ps(_mm_and_ps(scale, _mm_mul_ps(v, k)), _mm_andnot_ps(scale, v)); };
    x = scaled(x);
    y = scaled(y);
    z = scaled(z);
    w = scaled(w);
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
    const __m128 x2 = _mm_mul_ps(two, x), y2 = _mm_mul_ps(two, y), z2 = _mm_mul_ps(two, z);
    const __m128 xx = _mm_mul_ps(x2, x), yy = _mm_mul_ps(y2, y), zz = _mm_mul_ps(z2, z);
    const __m128 xy = _mm_mul_ps(x2, y), xz = _mm_mul_ps(x2, z), xw = _mm_mul_ps(x2, w);
    const __m128 yz = _mm_mul_ps(y2, z), yw = _mm_mul_ps(y2, w), zw = _mm_mul_ps(z2, w);
    __m128 m00 = _mm_sub_ps(_mm_sub_ps(one, yy), zz), m10 = _mm_add_ps(xy, zw), m20 = _mm_sub_ps(xz, yw);
    __m128 m01 = _mm_sub_ps(xy, zw), m11 = _mm_sub_ps(_mm_sub_ps(one, xx), zz), m21 = _mm_add_ps(yz, xw);
    __m128 m02 = _mm_add_ps(xz, yw), m12 = _mm_sub_ps(yz, xw), m22 = _mm_sub_ps(_mm_sub_ps(one, xx), yy);
    __m128 zero0 = _mm_setzero_ps(), zero1 = _mm_setzero_ps(), zero2 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(m00, m10, m20, zero0);
    _MM_TRANSPOSE4_PS(m01, m11, m21, zero1);
    _MM_TRANSPOSE4_PS(m02, m12, m22, zero2);
    const __m128 c0[4] = {m00, m10, m20, zero0}, c1[4] = {m01, m11, m21, zero1},
                 c2[4] = {m02, m12, m22, zero2};
    for (int l = 0; l < 4; ++l)
    {
        columns[l][0] = c0[l];
        columns[l][1] = c1[l];
        columns[l][2] = c2[l];
    }
}

// The same for the quaternions *q[0] to *q[3].
inline void RotationColumns4(const vec4* const q[4], __m128 columns[4][3])
{
    __m128 x = _mm_loadu_ps(&q[0]->x), y = _mm_loadu_ps(&q[1]->x);
    __m128 z = _mm_loadu_ps(&q[2]->x), w = _mm_loadu_ps(&q[3]->x);
    _MM_TRANSPOSE4_PS(x, y, z, w);
    RotationColumnsOfLanes(x, y, z, w, columns);
}
