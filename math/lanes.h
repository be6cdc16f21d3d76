// Lanes: the one place that holds vector intrinsics. A lane set L is a struct of types and static
// functions for one instruction set (math/instruction_set.h):
//   L::F   kWidth floats (4, 4, 8, 16), L::M a mask over them;
//   L::D   kWidth / 2 doubles, L::MD a mask over them;
//   L::Q   a quad: four floats (a column, a quaternion).
// The floats of an F are grouped in quads; the operations named "in quad" work on each quad alone,
// the same way at every width, so code written once (the frame's stages, the batched sines) runs on
// any set. Arithmetic is IEEE single or double precision, element by element, never fused: the same
// inputs give the same bits on every set, LANES_SCALAR included (plain C++ loops).
//
// Functions of a set other than LANES_SCALAR carry that set's target attribute and are always
// inlined. Code that uses them is a template over L, itself always inlined into a function with the
// same target (see DispatchLanes): a lambda in such code has no target and must not call them.
#pragma once

#include "math/instruction_set.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#define ANIM_LANES_INLINE [[gnu::always_inline]] inline

// ---- scalar: four floats (two doubles) in plain arrays ------------------------------------------
struct LANES_SCALAR
{
    static constexpr INSTRUCTION_SET kSet = INSTRUCTION_SET::SCALAR;
    static constexpr int kWidth = 4;

    struct F
    {
        float v[4];
    };
    struct M
    {
        bool v[4];
    };
    struct D
    {
        double v[2];
    };
    struct MD
    {
        bool v[2];
    };
    struct Q
    {
        float v[4];
    };

#define ANIM_EACH(n) for (int i = 0; i < (n); ++i)
    // floats
    static F Load(const float* p)
    {
        F r;
        std::memcpy(r.v, p, sizeof r.v);
        return r;
    }
    static void Store(float* p, F a) { std::memcpy(p, a.v, sizeof a.v); }
    static F Set1(float x) { return F{{x, x, x, x}}; }
    // Lane i is base[index[i]].
    static F Gather(const float* base, const uint16_t* index)
    {
        return F{{base[index[0]], base[index[1]], base[index[2]], base[index[3]]}};
    }
    static F Add(F a, F b)
    {
        ANIM_EACH(4) a.v[i] += b.v[i];
        return a;
    }
    static F Sub(F a, F b)
    {
        ANIM_EACH(4) a.v[i] -= b.v[i];
        return a;
    }
    static F Mul(F a, F b)
    {
        ANIM_EACH(4) a.v[i] *= b.v[i];
        return a;
    }
    static F Div(F a, F b)
    {
        ANIM_EACH(4) a.v[i] /= b.v[i];
        return a;
    }
    static F Sqrt(F a)
    {
        ANIM_EACH(4) a.v[i] = std::sqrt(a.v[i]);
        return a;
    }
    static F Abs(F a)
    {
        ANIM_EACH(4) a.v[i] = std::fabs(a.v[i]);
        return a;
    }
    static M Less(F a, F b)
    {
        M m;
        ANIM_EACH(4) m.v[i] = a.v[i] < b.v[i];
        return m;
    }
    static M Greater(F a, F b) { return Less(b, a); }
    static M LessEq(F a, F b)
    {
        M m;
        ANIM_EACH(4) m.v[i] = a.v[i] <= b.v[i];
        return m;
    }
    static M GreaterEq(F a, F b) { return LessEq(b, a); }
    static M Equal(F a, F b)
    {
        M m;
        ANIM_EACH(4) m.v[i] = a.v[i] == b.v[i];
        return m;
    }
    // Lanes whose sign bit is set (-0 and negative not-a-numbers included).
    static M Negative(F a)
    {
        M m;
        ANIM_EACH(4) m.v[i] = std::signbit(a.v[i]);
        return m;
    }
    static M And(M a, M b)
    {
        ANIM_EACH(4) a.v[i] = a.v[i] && b.v[i];
        return a;
    }
    static M AndNot(M a, M b) // !a && b
    {
        ANIM_EACH(4) a.v[i] = !a.v[i] && b.v[i];
        return a;
    }
    static bool All(M m) { return m.v[0] && m.v[1] && m.v[2] && m.v[3]; }
    // Lane i set where bit i of bits is (Bits' inverse).
    static M FromBits(uint32_t bits)
    {
        M m;
        ANIM_EACH(4) m.v[i] = (bits >> i & 1u) != 0;
        return m;
    }
    // Bit i set where lane i of m holds.
    static uint32_t Bits(M m)
    {
        uint32_t bits = 0;
        ANIM_EACH(4) bits |= m.v[i] ? 1u << i : 0u;
        return bits;
    }
    // Lane i of yes where m holds, else of no.
    static F Select(M m, F yes, F no)
    {
        ANIM_EACH(4) no.v[i] = m.v[i] ? yes.v[i] : no.v[i];
        return no;
    }

    // quads
    static Q LoadQ(const float* p)
    {
        Q r;
        std::memcpy(r.v, p, sizeof r.v);
        return r;
    }
    static Q SetQ(float a, float b, float c, float d) { return Q{{a, b, c, d}}; }
    // Every quad of the result is q.
    static F Broadcast(Q q) { return F{{q.v[0], q.v[1], q.v[2], q.v[3]}}; }
    // Quad k of F is *p[k].
    static F LoadQuads(const float* const* p) { return Load(p[0]); }
    static void StoreQuads(F a, float* const* p) { Store(p[0], a); }
    // F from its quads.
    static F JoinQuads(const Q* q) { return Broadcast(q[0]); }
    // Element k of each quad, in all four places of it.
    template <int k> static F SplatInQuad(F a) { return Set1(a.v[k]); }
    // regs hold a 4x4 matrix's columns in order, kWidth / 4 columns a register (16 / kWidth
    // registers): column k in every quad.
    template <int k> static F ColumnOf(const F* regs) { return regs[k]; }
    // Each quad of a, b, c, d taken as the rows of a 4x4 matrix and transposed.
    static void Transpose4(F& a, F& b, F& c, F& d)
    {
        const F r[4] = {a, b, c, d};
        ANIM_EACH(4)
        {
            a.v[i] = r[i].v[0];
            b.v[i] = r[i].v[1];
            c.v[i] = r[i].v[2];
            d.v[i] = r[i].v[3];
        }
    }

    // doubles
    static D Set1D(double x) { return D{{x, x}}; }
    static D AddD(D a, D b)
    {
        ANIM_EACH(2) a.v[i] += b.v[i];
        return a;
    }
    static D SubD(D a, D b)
    {
        ANIM_EACH(2) a.v[i] -= b.v[i];
        return a;
    }
    static D MulD(D a, D b)
    {
        ANIM_EACH(2) a.v[i] *= b.v[i];
        return a;
    }
    static D DivD(D a, D b)
    {
        ANIM_EACH(2) a.v[i] /= b.v[i];
        return a;
    }
    static D SqrtD(D a)
    {
        ANIM_EACH(2) a.v[i] = std::sqrt(a.v[i]);
        return a;
    }
    static D AbsD(D a)
    {
        ANIM_EACH(2) a.v[i] = std::fabs(a.v[i]);
        return a;
    }
    static MD LessD(D a, D b)
    {
        MD m;
        ANIM_EACH(2) m.v[i] = a.v[i] < b.v[i];
        return m;
    }
    static MD GreaterD(D a, D b) { return LessD(b, a); }
    static MD EqualD(D a, D b)
    {
        MD m;
        ANIM_EACH(2) m.v[i] = a.v[i] == b.v[i];
        return m;
    }
    static D SelectD(MD m, D yes, D no)
    {
        ANIM_EACH(2) no.v[i] = m.v[i] ? yes.v[i] : no.v[i];
        return no;
    }
    // The first and second half of a's floats as doubles, and back (rounded to nearest).
    static void ToDoubles(F a, D& lo, D& hi)
    {
        lo = D{{a.v[0], a.v[1]}};
        hi = D{{a.v[2], a.v[3]}};
    }
    static F ToFloats(D lo, D hi)
    {
        return F{{static_cast<float>(lo.v[0]), static_cast<float>(lo.v[1]), static_cast<float>(hi.v[0]),
                  static_cast<float>(hi.v[1])}};
    }
#undef ANIM_EACH
};

// ---- SSE2: four floats, two doubles --------------------------------------------------------------
struct LANES_SSE2
{
    static constexpr INSTRUCTION_SET kSet = INSTRUCTION_SET::SSE2;
    static constexpr int kWidth = 4;

    struct F
    {
        __m128 v;
    };
    struct M
    {
        __m128 v;
    };
    struct D
    {
        __m128d v;
    };
    struct MD
    {
        __m128d v;
    };
    struct Q
    {
        __m128 v;
    };

    ANIM_LANES_INLINE static F Load(const float* p) { return {_mm_loadu_ps(p)}; }
    ANIM_LANES_INLINE static void Store(float* p, F a) { _mm_storeu_ps(p, a.v); }
    ANIM_LANES_INLINE static F Set1(float x) { return {_mm_set1_ps(x)}; }
    ANIM_LANES_INLINE static F Gather(const float* base, const uint16_t* index)
    {
        return {_mm_setr_ps(base[index[0]], base[index[1]], base[index[2]], base[index[3]])};
    }
    ANIM_LANES_INLINE static F Add(F a, F b) { return {_mm_add_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static F Sub(F a, F b) { return {_mm_sub_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static F Mul(F a, F b) { return {_mm_mul_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static F Div(F a, F b) { return {_mm_div_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static F Sqrt(F a) { return {_mm_sqrt_ps(a.v)}; }
    ANIM_LANES_INLINE static F Abs(F a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
    ANIM_LANES_INLINE static M Less(F a, F b) { return {_mm_cmplt_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static M Greater(F a, F b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static M LessEq(F a, F b) { return {_mm_cmple_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static M GreaterEq(F a, F b) { return {_mm_cmpge_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static M Equal(F a, F b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static M Negative(F a) { return {_mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(a.v), 31))}; }
    ANIM_LANES_INLINE static M And(M a, M b) { return {_mm_and_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static M AndNot(M a, M b) { return {_mm_andnot_ps(a.v, b.v)}; }
    ANIM_LANES_INLINE static bool All(M m) { return _mm_movemask_ps(m.v) == 0xF; }
    ANIM_LANES_INLINE static uint32_t Bits(M m) { return static_cast<uint32_t>(_mm_movemask_ps(m.v)); }
    ANIM_LANES_INLINE static M FromBits(uint32_t bits)
    {
        const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
        const __m128i set = _mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), bit);
        return {_mm_castsi128_ps(_mm_cmpeq_epi32(set, bit))};
    }
    ANIM_LANES_INLINE static F Select(M m, F yes, F no)
    {
        return {_mm_or_ps(_mm_and_ps(m.v, yes.v), _mm_andnot_ps(m.v, no.v))};
    }

    ANIM_LANES_INLINE static Q LoadQ(const float* p) { return {_mm_loadu_ps(p)}; }
    ANIM_LANES_INLINE static Q SetQ(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
    ANIM_LANES_INLINE static F Broadcast(Q q) { return {q.v}; }
    ANIM_LANES_INLINE static F LoadQuads(const float* const* p) { return {_mm_loadu_ps(p[0])}; }
    ANIM_LANES_INLINE static void StoreQuads(F a, float* const* p) { _mm_storeu_ps(p[0], a.v); }
    ANIM_LANES_INLINE static F JoinQuads(const Q* q) { return {q[0].v}; }
    template <int k> ANIM_LANES_INLINE static F SplatInQuad(F a) { return {_mm_shuffle_ps(a.v, a.v, k * 0x55)}; }
    template <int k> ANIM_LANES_INLINE static F ColumnOf(const F* regs) { return regs[k]; }
    ANIM_LANES_INLINE static void Transpose4(F& a, F& b, F& c, F& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }

    ANIM_LANES_INLINE static D Set1D(double x) { return {_mm_set1_pd(x)}; }
    ANIM_LANES_INLINE static D AddD(D a, D b) { return {_mm_add_pd(a.v, b.v)}; }
    ANIM_LANES_INLINE static D SubD(D a, D b) { return {_mm_sub_pd(a.v, b.v)}; }
    ANIM_LANES_INLINE static D MulD(D a, D b) { return {_mm_mul_pd(a.v, b.v)}; }
    ANIM_LANES_INLINE static D DivD(D a, D b) { return {_mm_div_pd(a.v, b.v)}; }
    ANIM_LANES_INLINE static D SqrtD(D a) { return {_mm_sqrt_pd(a.v)}; }
    ANIM_LANES_INLINE static D AbsD(D a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }
    ANIM_LANES_INLINE static MD LessD(D a, D b) { return {_mm_cmplt_pd(a.v, b.v)}; }
    ANIM_LANES_INLINE static MD GreaterD(D a, D b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
    ANIM_LANES_INLINE static MD EqualD(D a, D b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
    ANIM_LANES_INLINE static D SelectD(MD m, D yes, D no)
    {
        return {_mm_or_pd(_mm_and_pd(m.v, yes.v), _mm_andnot_pd(m.v, no.v))};
    }
    ANIM_LANES_INLINE static void ToDoubles(F a, D& lo, D& hi)
    {
        lo.v = _mm_cvtps_pd(a.v);
        hi.v = _mm_cvtps_pd(_mm_movehl_ps(a.v, a.v));
    }
    ANIM_LANES_INLINE static F ToFloats(D lo, D hi) { return {_mm_movelh_ps(_mm_cvtpd_ps(lo.v), _mm_cvtpd_ps(hi.v))}; }
};

// ---- AVX2: eight floats, four doubles ------------------------------------------------------------
// Not always_inline: a template over L that calls them has no target of its own until it is inlined
// into a function of this target, where these are inlined in turn.
#define ANIM_AVX2 inline __attribute__((target("avx2")))
struct LANES_AVX2
{
    static constexpr INSTRUCTION_SET kSet = INSTRUCTION_SET::AVX2;
    static constexpr int kWidth = 8;

    struct F
    {
        __m256 v;
    };
    struct M
    {
        __m256 v;
    };
    struct D
    {
        __m256d v;
    };
    struct MD
    {
        __m256d v;
    };
    struct Q
    {
        __m128 v;
    };

    ANIM_AVX2 static F Load(const float* p) { return {_mm256_loadu_ps(p)}; }
    ANIM_AVX2 static void Store(float* p, F a) { _mm256_storeu_ps(p, a.v); }
    ANIM_AVX2 static F Set1(float x) { return {_mm256_set1_ps(x)}; }
    ANIM_AVX2 static F Gather(const float* base, const uint16_t* index)
    {
        const __m256i i = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(index)));
        return {_mm256_i32gather_ps(base, i, 4)};
    }
    ANIM_AVX2 static F Add(F a, F b) { return {_mm256_add_ps(a.v, b.v)}; }
    ANIM_AVX2 static F Sub(F a, F b) { return {_mm256_sub_ps(a.v, b.v)}; }
    ANIM_AVX2 static F Mul(F a, F b) { return {_mm256_mul_ps(a.v, b.v)}; }
    ANIM_AVX2 static F Div(F a, F b) { return {_mm256_div_ps(a.v, b.v)}; }
    ANIM_AVX2 static F Sqrt(F a) { return {_mm256_sqrt_ps(a.v)}; }
    ANIM_AVX2 static F Abs(F a) { return {_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v)}; }
    ANIM_AVX2 static M Less(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
    ANIM_AVX2 static M Greater(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
    ANIM_AVX2 static M LessEq(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)}; }
    ANIM_AVX2 static M GreaterEq(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)}; }
    ANIM_AVX2 static M Equal(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
    ANIM_AVX2 static M Negative(F a) { return {_mm256_castsi256_ps(_mm256_srai_epi32(_mm256_castps_si256(a.v), 31))}; }
    ANIM_AVX2 static M And(M a, M b) { return {_mm256_and_ps(a.v, b.v)}; }
    ANIM_AVX2 static M AndNot(M a, M b) { return {_mm256_andnot_ps(a.v, b.v)}; }
    ANIM_AVX2 static bool All(M m) { return _mm256_movemask_ps(m.v) == 0xFF; }
    ANIM_AVX2 static uint32_t Bits(M m) { return static_cast<uint32_t>(_mm256_movemask_ps(m.v)); }
    ANIM_AVX2 static M FromBits(uint32_t bits)
    {
        const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), bit);
        return {_mm256_castsi256_ps(_mm256_cmpeq_epi32(set, bit))};
    }
    ANIM_AVX2 static F Select(M m, F yes, F no) { return {_mm256_blendv_ps(no.v, yes.v, m.v)}; }

    ANIM_AVX2 static Q LoadQ(const float* p) { return {_mm_loadu_ps(p)}; }
    ANIM_AVX2 static Q SetQ(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
    ANIM_AVX2 static F Broadcast(Q q) { return {_mm256_set_m128(q.v, q.v)}; }
    ANIM_AVX2 static F LoadQuads(const float* const* p) { return {_mm256_loadu2_m128(p[1], p[0])}; }
    ANIM_AVX2 static void StoreQuads(F a, float* const* p) { _mm256_storeu2_m128(p[1], p[0], a.v); }
    ANIM_AVX2 static F JoinQuads(const Q* q) { return {_mm256_set_m128(q[1].v, q[0].v)}; }
    template <int k> ANIM_AVX2 static F SplatInQuad(F a) { return {_mm256_shuffle_ps(a.v, a.v, k * 0x55)}; }
    template <int k> ANIM_AVX2 static F ColumnOf(const F* regs)
    {
        return {_mm256_permute2f128_ps(regs[k / 2].v, regs[k / 2].v, k % 2 ? 0x11 : 0x00)};
    }
    ANIM_AVX2 static void Transpose4(F& a, F& b, F& c, F& d)
    {
        const __m256 t0 = _mm256_unpacklo_ps(a.v, b.v), t1 = _mm256_unpacklo_ps(c.v, d.v);
        const __m256 t2 = _mm256_unpackhi_ps(a.v, b.v), t3 = _mm256_unpackhi_ps(c.v, d.v);
        a.v = _mm256_shuffle_ps(t0, t1, 0x44);
        b.v = _mm256_shuffle_ps(t0, t1, 0xEE);
        c.v = _mm256_shuffle_ps(t2, t3, 0x44);
        d.v = _mm256_shuffle_ps(t2, t3, 0xEE);
    }

    ANIM_AVX2 static D Set1D(double x) { return {_mm256_set1_pd(x)}; }
    ANIM_AVX2 static D AddD(D a, D b) { return {_mm256_add_pd(a.v, b.v)}; }
    ANIM_AVX2 static D SubD(D a, D b) { return {_mm256_sub_pd(a.v, b.v)}; }
    ANIM_AVX2 static D MulD(D a, D b) { return {_mm256_mul_pd(a.v, b.v)}; }
    ANIM_AVX2 static D DivD(D a, D b) { return {_mm256_div_pd(a.v, b.v)}; }
    ANIM_AVX2 static D SqrtD(D a) { return {_mm256_sqrt_pd(a.v)}; }
    ANIM_AVX2 static D AbsD(D a) { return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)}; }
    ANIM_AVX2 static MD LessD(D a, D b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
    ANIM_AVX2 static MD GreaterD(D a, D b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)}; }
    ANIM_AVX2 static MD EqualD(D a, D b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
    ANIM_AVX2 static D SelectD(MD m, D yes, D no) { return {_mm256_blendv_pd(no.v, yes.v, m.v)}; }
    ANIM_AVX2 static void ToDoubles(F a, D& lo, D& hi)
    {
        lo.v = _mm256_cvtps_pd(_mm256_castps256_ps128(a.v));
        hi.v = _mm256_cvtps_pd(_mm256_extractf128_ps(a.v, 1));
    }
    ANIM_AVX2 static F ToFloats(D lo, D hi) { return {_mm256_set_m128(_mm256_cvtpd_ps(hi.v), _mm256_cvtpd_ps(lo.v))}; }
};
#undef ANIM_AVX2

// ---- AVX-512F: sixteen floats, eight doubles -----------------------------------------------------
// GCC 12's AVX-512 intrinsics start from a deliberately undefined register, which its
// uninitialised-value warnings take for a fault once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define ANIM_AVX512 inline __attribute__((target("avx512f")))
struct LANES_AVX512
{
    static constexpr INSTRUCTION_SET kSet = INSTRUCTION_SET::AVX512;
    static constexpr int kWidth = 16;

    struct F
    {
        __m512 v;
    };
    struct M
    {
        __mmask16 v;
    };
    struct D
    {
        __m512d v;
    };
    struct MD
    {
        __mmask8 v;
    };
    struct Q
    {
        __m128 v;
    };

    ANIM_AVX512 static F Load(const float* p) { return {_mm512_loadu_ps(p)}; }
    ANIM_AVX512 static void Store(float* p, F a) { _mm512_storeu_ps(p, a.v); }
    ANIM_AVX512 static F Set1(float x) { return {_mm512_set1_ps(x)}; }
    ANIM_AVX512 static F Gather(const float* base, const uint16_t* index)
    {
        const __m512i i = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(index)));
        return {_mm512_i32gather_ps(i, base, 4)};
    }
    ANIM_AVX512 static F Add(F a, F b) { return {_mm512_add_ps(a.v, b.v)}; }
    ANIM_AVX512 static F Sub(F a, F b) { return {_mm512_sub_ps(a.v, b.v)}; }
    // The products through the rounding-mode builtins (in the current mode, as every set): GCC
    // fuses a plain vector product and a following sum into one multiply-add where the target has
    // FMA, which AVX-512F implies, and that rounds once instead of twice.
    ANIM_AVX512 static F Mul(F a, F b) { return {_mm512_mul_round_ps(a.v, b.v, _MM_FROUND_CUR_DIRECTION)}; }
    ANIM_AVX512 static F Div(F a, F b) { return {_mm512_div_ps(a.v, b.v)}; }
    ANIM_AVX512 static F Sqrt(F a) { return {_mm512_sqrt_ps(a.v)}; }
    ANIM_AVX512 static F Abs(F a) { return {_mm512_abs_ps(a.v)}; }
    ANIM_AVX512 static M Less(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_LT_OQ)}; }
    ANIM_AVX512 static M Greater(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_GT_OQ)}; }
    ANIM_AVX512 static M LessEq(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_LE_OQ)}; }
    ANIM_AVX512 static M GreaterEq(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_GE_OQ)}; }
    ANIM_AVX512 static M Equal(F a, F b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_EQ_OQ)}; }
    ANIM_AVX512 static M Negative(F a)
    {
        return {_mm512_cmplt_epi32_mask(_mm512_castps_si512(a.v), _mm512_setzero_si512())};
    }
    ANIM_AVX512 static M And(M a, M b) { return {static_cast<__mmask16>(a.v & b.v)}; }
    ANIM_AVX512 static M AndNot(M a, M b) { return {static_cast<__mmask16>(~a.v & b.v)}; }
    ANIM_AVX512 static bool All(M m) { return m.v == 0xFFFF; }
    ANIM_AVX512 static uint32_t Bits(M m) { return m.v; }
    ANIM_AVX512 static M FromBits(uint32_t bits) { return {static_cast<__mmask16>(bits)}; }
    ANIM_AVX512 static F Select(M m, F yes, F no) { return {_mm512_mask_blend_ps(m.v, no.v, yes.v)}; }

    ANIM_AVX512 static Q LoadQ(const float* p) { return {_mm_loadu_ps(p)}; }
    ANIM_AVX512 static Q SetQ(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
    ANIM_AVX512 static F Broadcast(Q q) { return {_mm512_broadcast_f32x4(q.v)}; }
    ANIM_AVX512 static F JoinQuads(const Q* q)
    {
        __m512 r = _mm512_castps128_ps512(q[0].v);
        r = _mm512_insertf32x4(r, q[1].v, 1);
        r = _mm512_insertf32x4(r, q[2].v, 2);
        return {_mm512_insertf32x4(r, q[3].v, 3)};
    }
    ANIM_AVX512 static F LoadQuads(const float* const* p)
    {
        const Q q[4] = {{_mm_loadu_ps(p[0])}, {_mm_loadu_ps(p[1])}, {_mm_loadu_ps(p[2])}, {_mm_loadu_ps(p[3])}};
        return JoinQuads(q);
    }
    ANIM_AVX512 static void StoreQuads(F a, float* const* p)
    {
        _mm_storeu_ps(p[0], _mm512_castps512_ps128(a.v));
        _mm_storeu_ps(p[1], _mm512_extractf32x4_ps(a.v, 1));
        _mm_storeu_ps(p[2], _mm512_extractf32x4_ps(a.v, 2));
        _mm_storeu_ps(p[3], _mm512_extractf32x4_ps(a.v, 3));
    }
    template <int k> ANIM_AVX512 static F SplatInQuad(F a) { return {_mm512_permute_ps(a.v, k * 0x55)}; }
    template <int k> ANIM_AVX512 static F ColumnOf(const F* regs)
    {
        return {_mm512_shuffle_f32x4(regs[0].v, regs[0].v, k * 0x55)};
    }
    ANIM_AVX512 static void Transpose4(F& a, F& b, F& c, F& d)
    {
        const __m512 t0 = _mm512_unpacklo_ps(a.v, b.v), t1 = _mm512_unpacklo_ps(c.v, d.v);
        const __m512 t2 = _mm512_unpackhi_ps(a.v, b.v), t3 = _mm512_unpackhi_ps(c.v, d.v);
        a.v = _mm512_shuffle_ps(t0, t1, 0x44);
        b.v = _mm512_shuffle_ps(t0, t1, 0xEE);
        c.v = _mm512_shuffle_ps(t2, t3, 0x44);
        d.v = _mm512_shuffle_ps(t2, t3, 0xEE);
    }

    ANIM_AVX512 static D Set1D(double x) { return {_mm512_set1_pd(x)}; }
    ANIM_AVX512 static D AddD(D a, D b) { return {_mm512_add_pd(a.v, b.v)}; }
    ANIM_AVX512 static D SubD(D a, D b) { return {_mm512_sub_pd(a.v, b.v)}; }
    ANIM_AVX512 static D MulD(D a, D b) { return {_mm512_mul_round_pd(a.v, b.v, _MM_FROUND_CUR_DIRECTION)}; }
    ANIM_AVX512 static D DivD(D a, D b) { return {_mm512_div_pd(a.v, b.v)}; }
    ANIM_AVX512 static D SqrtD(D a) { return {_mm512_sqrt_pd(a.v)}; }
    ANIM_AVX512 static D AbsD(D a) { return {_mm512_abs_pd(a.v)}; }
    ANIM_AVX512 static MD LessD(D a, D b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ)}; }
    ANIM_AVX512 static MD GreaterD(D a, D b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GT_OQ)}; }
    ANIM_AVX512 static MD EqualD(D a, D b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_EQ_OQ)}; }
    ANIM_AVX512 static D SelectD(MD m, D yes, D no) { return {_mm512_mask_blend_pd(m.v, no.v, yes.v)}; }
    ANIM_AVX512 static void ToDoubles(F a, D& lo, D& hi)
    {
        lo.v = _mm512_cvtps_pd(_mm512_castps512_ps256(a.v));
        hi.v = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a.v), 1)));
    }
    ANIM_AVX512 static F ToFloats(D lo, D hi)
    {
        const __m256 l = _mm512_cvtpd_ps(lo.v), h = _mm512_cvtpd_ps(hi.v);
        return {_mm512_castpd_ps(
            _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(l)), _mm256_castps_pd(h), 1))};
    }
};
#undef ANIM_AVX512
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Four-float records (quaternions, columns) to lanes and back: the records at p[0] .. p[kWidth - 1]
// become the lanes x, y, z, w (lane i of x is p[i][0]), and the other way round. Always inlined
// into code of L's target, like the functions of L.
template <typename L>
[[gnu::always_inline]] inline void LoadTransposed(const float* const* p, typename L::F& x, typename L::F& y,
                                                   typename L::F& z, typename L::F& w)
{
    // Register k takes the records k, k + 4, k + 8, ...: one quad each, so that the transposition
    // of every quad leaves lane i holding record i.
    typename L::F r[4];
    for (int k = 0; k < 4; ++k)
    {
        const float* q[L::kWidth / 4];
        for (int j = 0; j < L::kWidth / 4; ++j)
            q[j] = p[4 * j + k];
        r[k] = L::LoadQuads(q);
    }
    L::Transpose4(r[0], r[1], r[2], r[3]);
    x = r[0];
    y = r[1];
    z = r[2];
    w = r[3];
}

template <typename L>
[[gnu::always_inline]] inline void StoreTransposed(typename L::F x, typename L::F y, typename L::F z,
                                                    typename L::F w, float* const* p)
{
    L::Transpose4(x, y, z, w);
    const typename L::F r[4] = {x, y, z, w};
    for (int k = 0; k < 4; ++k)
    {
        float* q[L::kWidth / 4];
        for (int j = 0; j < L::kWidth / 4; ++j)
            q[j] = p[4 * j + k];
        L::StoreQuads(r[k], q);
    }
}

// Defines `void NAME(ARG arg)` that runs NAME##Lanes<L>(arg) (a template over the lane set, always
// inlined) with the lane set of the instruction set in use, compiled for that set.
#define ANIM_LANES_DISPATCH(NAME, ARG)                                                                \
    static void NAME##Scalar(ARG arg) { NAME##Lanes<LANES_SCALAR>(arg); }                             \
    static void NAME##Sse2(ARG arg) { NAME##Lanes<LANES_SSE2>(arg); }                                 \
    __attribute__((target("avx2"))) static void NAME##Avx2(ARG arg) { NAME##Lanes<LANES_AVX2>(arg); } \
    __attribute__((target("avx512f"))) static void NAME##Avx512(ARG arg)                              \
    {                                                                                                 \
        NAME##Lanes<LANES_AVX512>(arg);                                                               \
    }                                                                                                 \
    void NAME(ARG arg)                                                                                \
    {                                                                                                 \
        switch (CurrentInstructionSet())                                                              \
        {                                                                                             \
        case INSTRUCTION_SET::SCALAR:                                                                 \
            return NAME##Scalar(arg);                                                                 \
        case INSTRUCTION_SET::SSE2:                                                                   \
            return NAME##Sse2(arg);                                                                   \
        case INSTRUCTION_SET::AVX2:                                                                   \
            return NAME##Avx2(arg);                                                                   \
        case INSTRUCTION_SET::AVX512:                                                                 \
            return NAME##Avx512(arg);                                                                 \
        }                                                                                             \
    }
