// Double-precision series in SSE2 lanes, rounded to single precision; arguments outside the
// ranges the series cover go to the C library's double-precision functions.
#include "anim/batch_trig.h"

#include "math/instruction_set.h"

#include <cmath>
#include <emmintrin.h>
#include <immintrin.h>

namespace
{
// sin(x) = x + x^3 * P(x^2) with Taylor coefficients up to x^21: on [0, 2] the first term left out
// is below 4e-16 of the result.
constexpr int kSinTerms = 10;
struct SIN_COEFFS
{
    double c[kSinTerms]; // c[k] multiplies x^(2k + 3)
    constexpr SIN_COEFFS() : c()
    {
        double f = 1.0;
        for (int k = 0; k < kSinTerms; ++k)
        {
            const double n = 2.0 * k + 3.0;
            f = f * (n - 1.0) * n; // (2k + 3)!
            c[k] = (k % 2 == 0 ? -1.0 : 1.0) / f;
        }
    }
};
constexpr SIN_COEFFS kSin;
constexpr double kSinMax = 2.0; // the series' range; the slerp angles stay within [0, pi/2]

// asin(y) = y + y * P(z) / Q(z), z = y^2, for |y| <= 0.5: the rational approximation of fdlibm's
// asin (Sun's freely distributable math library), error below 2^-58.
constexpr double kAsinP[6] = {1.66666666666666657415e-01, -3.25565818622400915405e-01,
                              2.01212532134862925881e-01, -4.00555345006794114027e-02,
                              7.91534994289814532176e-04, 3.47933107596021167570e-05};
constexpr double kAsinQ[4] = {-2.40339491173441421878e+00, 2.02094576023350569471e+00,
                              -6.88283971605453293030e-01, 7.70381505559019352791e-02};
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kPi = 3.14159265358979323846;

struct SIN_LANES
{
    __m128d operator()(__m128d x) const;
};
struct ACOS_LANES
{
    __m128d operator()(__m128d x) const;
};

// P(z) by Estrin's scheme: pairs c[2k] + c[2k + 1] z joined by z^2, z^4 and z^8, a chain a third
// as long as Horner's (the sines of a frame wait for it); the same operations in both lane widths.
static_assert(kSinTerms == 10, "the schemes below join ten coefficients");

inline __m128d SIN_LANES::operator()(__m128d x) const
{
    const __m128d z = _mm_mul_pd(x, x);
    const auto pair = [z](int k)
    { return _mm_add_pd(_mm_set1_pd(kSin.c[k]), _mm_mul_pd(_mm_set1_pd(kSin.c[k + 1]), z)); };
    const __m128d z2 = _mm_mul_pd(z, z), z4 = _mm_mul_pd(z2, z2), z8 = _mm_mul_pd(z4, z4);
    const __m128d p03 = _mm_add_pd(pair(0), _mm_mul_pd(pair(2), z2));
    const __m128d p47 = _mm_add_pd(pair(4), _mm_mul_pd(pair(6), z2));
    const __m128d p = _mm_add_pd(_mm_add_pd(p03, _mm_mul_pd(p47, z4)), _mm_mul_pd(pair(8), z8));
    const __m128d r = _mm_add_pd(x, _mm_mul_pd(_mm_mul_pd(x, z), p));
    const __m128d zero = _mm_cmpeq_pd(x, _mm_setzero_pd()); // sin(-0) is -0
    return _mm_or_pd(_mm_and_pd(zero, x), _mm_andnot_pd(zero, r));
}

inline __m128d AsinLanes(__m128d y) // |y| <= 0.5
{
    const __m128d z = _mm_mul_pd(y, y);
    __m128d p = _mm_set1_pd(kAsinP[5]);
    for (int k = 4; k >= 0; --k)
        p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(kAsinP[k]));
    p = _mm_mul_pd(p, z);
    __m128d q = _mm_set1_pd(kAsinQ[3]);
    for (int k = 2; k >= 0; --k)
        q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(kAsinQ[k]));
    q = _mm_add_pd(_mm_mul_pd(q, z), _mm_set1_pd(1.0));
    return _mm_add_pd(y, _mm_mul_pd(y, _mm_div_pd(p, q)));
}

// acos for |x| <= 1: pi/2 - asin(x) up to |x| = 0.5, 2 asin(sqrt((1 - |x|) / 2)) above (taken from
// pi for negative x).
inline __m128d ACOS_LANES::operator()(__m128d x) const
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d ax = _mm_andnot_pd(sign, x);
    const __m128d big = _mm_cmpgt_pd(ax, _mm_set1_pd(0.5));
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d y_big = _mm_sqrt_pd(_mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), ax), half));
    const __m128d y = _mm_or_pd(_mm_and_pd(big, y_big), _mm_andnot_pd(big, x));
    const __m128d a = AsinLanes(y);
    const __m128d small_result = _mm_sub_pd(_mm_set1_pd(kHalfPi), a);
    const __m128d twice = _mm_add_pd(a, a);
    const __m128d negative = _mm_cmplt_pd(x, _mm_setzero_pd());
    const __m128d big_result =
        _mm_or_pd(_mm_and_pd(negative, _mm_sub_pd(_mm_set1_pd(kPi), twice)), _mm_andnot_pd(negative, twice));
    return _mm_or_pd(_mm_and_pd(big, big_result), _mm_andnot_pd(big, small_result));
}

// Stores the four results r of the inputs x; a lane outside [lo, hi] (or not a number) takes
// scalar(x) instead.
template <typename SCALAR>
inline void StoreFour(__m128 x, __m128 r, float lo, float hi, float* out, SCALAR scalar)
{
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(x, _mm_set1_ps(lo)), _mm_cmple_ps(x, _mm_set1_ps(hi)));
    if (_mm_movemask_ps(inside) == 0xF)
    {
        _mm_storeu_ps(out, r);
        return;
    }
    float xs[4], rs[4];
    _mm_storeu_ps(xs, x);
    _mm_storeu_ps(rs, r);
    for (size_t k = 0; k < 4; ++k)
        out[k] = xs[k] >= lo && xs[k] <= hi ? rs[k] : scalar(xs[k]);
}

// Two floats at a time; a lane outside [lo, hi] (or not a number) takes scalar(x).
template <typename LANES, typename SCALAR>
void Batch(const float* in, float* out, size_t n, double lo, double hi, LANES lanes, SCALAR scalar)
{
    size_t i = 0;
    // Four at a time: two independent chains of products keep the multiplier busy.
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps(in + i);
        const __m128d x01 = _mm_cvtps_pd(x);
        const __m128d x23 = _mm_cvtps_pd(_mm_movehl_ps(x, x));
        const __m128d r01 = lanes(x01);
        const __m128d r23 = lanes(x23);
        const __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(r01), _mm_cvtpd_ps(r23));
        StoreFour(x, r, static_cast<float>(lo), static_cast<float>(hi), out + i, scalar);
    }
    for (; i + 2 <= n; i += 2)
    {
        const double x0 = in[i], x1 = in[i + 1];
        const __m128d r = lanes(_mm_set_pd(x1, x0));
        double d[2];
        _mm_storeu_pd(d, r);
        out[i] = x0 >= lo && x0 <= hi ? static_cast<float>(d[0]) : scalar(in[i]);
        out[i + 1] = x1 >= lo && x1 <= hi ? static_cast<float>(d[1]) : scalar(in[i + 1]);
    }
    if (i < n)
    {
        const double x0 = in[i];
        double d[2];
        _mm_storeu_pd(d, lanes(_mm_set_pd(0.0, x0)));
        out[i] = x0 >= lo && x0 <= hi ? static_cast<float>(d[0]) : scalar(in[i]);
    }
}

// The same series four lanes at a time where the processor has AVX2 and FMA (chosen at run time).
// The sine fuses its multiply-adds (a third fewer operations; the same error bound); the arc
// cosine has only multiplications, additions, square roots and conversions, none fused, so its
// lanes compute exactly what the SSE2 lanes compute.
__attribute__((target("avx2,fma"))) inline __m256d SinLanes4(__m256d x)
{
    const __m256d z = _mm256_mul_pd(x, x);
    const auto pair = [z](int k) __attribute__((target("avx2,fma")))
    { return _mm256_fmadd_pd(_mm256_set1_pd(kSin.c[k + 1]), z, _mm256_set1_pd(kSin.c[k])); };
    const __m256d z2 = _mm256_mul_pd(z, z), z4 = _mm256_mul_pd(z2, z2), z8 = _mm256_mul_pd(z4, z4);
    const __m256d p03 = _mm256_fmadd_pd(pair(2), z2, pair(0));
    const __m256d p47 = _mm256_fmadd_pd(pair(6), z2, pair(4));
    const __m256d p = _mm256_fmadd_pd(pair(8), z8, _mm256_fmadd_pd(p47, z4, p03));
    const __m256d r = _mm256_fmadd_pd(_mm256_mul_pd(x, z), p, x);
    const __m256d zero = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_EQ_OQ);
    return _mm256_blendv_pd(r, x, zero);
}

__attribute__((target("avx2"))) inline __m256d AsinLanes4(__m256d y)
{
    const __m256d z = _mm256_mul_pd(y, y);
    __m256d p = _mm256_set1_pd(kAsinP[5]);
    for (int k = 4; k >= 0; --k)
        p = _mm256_add_pd(_mm256_mul_pd(p, z), _mm256_set1_pd(kAsinP[k]));
    p = _mm256_mul_pd(p, z);
    __m256d q = _mm256_set1_pd(kAsinQ[3]);
    for (int k = 2; k >= 0; --k)
        q = _mm256_add_pd(_mm256_mul_pd(q, z), _mm256_set1_pd(kAsinQ[k]));
    q = _mm256_add_pd(_mm256_mul_pd(q, z), _mm256_set1_pd(1.0));
    return _mm256_add_pd(y, _mm256_mul_pd(y, _mm256_div_pd(p, q)));
}

__attribute__((target("avx2"))) inline __m256d AcosLanes4(__m256d x)
{
    const __m256d ax = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    const __m256d big = _mm256_cmp_pd(ax, _mm256_set1_pd(0.5), _CMP_GT_OQ);
    const __m256d y_big =
        _mm256_sqrt_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), ax), _mm256_set1_pd(0.5)));
    const __m256d a = AsinLanes4(_mm256_blendv_pd(x, y_big, big));
    const __m256d small_result = _mm256_sub_pd(_mm256_set1_pd(kHalfPi), a);
    const __m256d twice = _mm256_add_pd(a, a);
    const __m256d negative = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ);
    const __m256d big_result = _mm256_blendv_pd(twice, _mm256_sub_pd(_mm256_set1_pd(kPi), twice), negative);
    return _mm256_blendv_pd(small_result, big_result, big);
}

// Whole groups of four; returns how many were done. A group with a lane outside [lo, hi] (or not
// a number) takes scalar(x) in that lane.
template <bool ACOS, typename SCALAR>
__attribute__((target("avx2,fma"))) size_t Batch4(const float* in, float* out, size_t n, float lo, float hi,
                                              SCALAR scalar)
{
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps(in + i);
        const __m256d xd = _mm256_cvtps_pd(x);
        const __m128 r = _mm256_cvtpd_ps(ACOS ? AcosLanes4(xd) : SinLanes4(xd));
        StoreFour(x, r, lo, hi, out + i, scalar);
    }
    return i;
}

// Four lanes where the instruction set in use is AVX2 (with FMA) or wider.
bool Wide()
{
    return CurrentInstructionSet() >= INSTRUCTION_SET::AVX2;
}

float LibSin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float LibAcos(float x)
{
    return static_cast<float>(std::acos(static_cast<double>(x)));
}
} // namespace

void SinBatch(const float* in, float* out, size_t n)
{
    const size_t done = Wide() ? Batch4<false>(in, out, n, -kSinMax, kSinMax, LibSin) : 0;
    Batch(in + done, out + done, n - done, -kSinMax, kSinMax, SIN_LANES{}, LibSin);
}

void AcosBatch(const float* in, float* out, size_t n)
{
    const size_t done = Wide() ? Batch4<true>(in, out, n, -1.0f, 1.0f, LibAcos) : 0;
    Batch(in + done, out + done, n - done, -1.0, 1.0, ACOS_LANES{}, LibAcos);
}

float SinRounded(float x)
{
    float r;
    SinBatch(&x, &r, 1);
    return r;
}

float AcosRounded(float x)
{
    float r;
    AcosBatch(&x, &r, 1);
    return r;
}
