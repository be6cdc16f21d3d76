// The batched sines and arc cosines, written once over the lane sets of math/lanes.h: double-
// precision series of multiplications and additions, never fused, in one fixed order, so every
// instruction set, scalar included, rounds alike and gives the same bits. Arguments outside the
// ranges the series cover (or not a number) take the C library's double-precision functions.
#include "math/batch_trig.h"

#include "math/lanes.h"

#include <algorithm>
#include <cmath>

namespace
{
// sin(x) = x + x^3 * P(x^2), P of degree 7 fitted to (sin x - x) / x^3 on [0, 1.6] (Chebyshev
// interpolation in 50-digit arithmetic, scripts/fit_sine_series.py): evaluated as below, within
// 2.8e-16 of sin(x) over the range. kSin[k] multiplies x^(2k + 3).
constexpr int kSinTerms = 8;
constexpr double kSin[kSinTerms] = {-0.16666666666666666,    0.00833333333333331,     -0.00019841269841251312,
                                    2.755731921819272e-06,   -2.5052107495717588e-08, 1.605896959588758e-10,
                                    -7.643728492315687e-13,  2.72848526429958e-15};
constexpr float kSinMax = 1.6f; // the series' range; the slerp angles stay within [0, pi/2]

// asin(y) = y + y * P(z) / Q(z), z = y^2, for |y| <= 0.5: the rational approximation of fdlibm's
// asin (Sun's freely distributable math library), error below 2^-58.
constexpr double kAsinP[6] = {1.66666666666666657415e-01, -3.25565818622400915405e-01,
                              2.01212532134862925881e-01, -4.00555345006794114027e-02,
                              7.91534994289814532176e-04, 3.47933107596021167570e-05};
constexpr double kAsinQ[4] = {-2.40339491173441421878e+00, 2.02094576023350569471e+00,
                              -6.88283971605453293030e-01, 7.70381505559019352791e-02};
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kPi = 3.14159265358979323846;

// c[k] + c[k + 1] z, a pair of the sine's coefficients.
template <typename L> ANIM_LANES_INLINE typename L::D SinPair(typename L::D z, int k)
{
    return L::AddD(L::Set1D(kSin[k]), L::MulD(L::Set1D(kSin[k + 1]), z));
}

// P(z) by Estrin's scheme: pairs joined by z^2 and z^4, a chain half as long as Horner's (the sines
// of a frame wait for it).
static_assert(kSinTerms == 8, "the scheme below joins eight coefficients");

struct SINE
{
    static constexpr float kLow = -kSinMax, kHigh = kSinMax;
    static float Library(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }

    template <typename L> ANIM_LANES_INLINE static typename L::D Series(typename L::D x)
    {
        using D = typename L::D;
        const D z = L::MulD(x, x);
        const D z2 = L::MulD(z, z), z4 = L::MulD(z2, z2);
        const D p03 = L::AddD(SinPair<L>(z, 0), L::MulD(SinPair<L>(z, 2), z2));
        const D p47 = L::AddD(SinPair<L>(z, 4), L::MulD(SinPair<L>(z, 6), z2));
        const D p = L::AddD(p03, L::MulD(p47, z4));
        const D r = L::AddD(x, L::MulD(L::MulD(x, z), p));
        return L::SelectD(L::EqualD(x, L::Set1D(0.0)), x, r); // sin(-0) is -0
    }
};

// asin(y) for |y| <= 0.5, P and Q by Horner's scheme.
template <typename L> ANIM_LANES_INLINE typename L::D AsinSeries(typename L::D y)
{
    using D = typename L::D;
    const D z = L::MulD(y, y);
    D p = L::Set1D(kAsinP[5]);
    for (int k = 4; k >= 0; --k)
        p = L::AddD(L::MulD(p, z), L::Set1D(kAsinP[k]));
    p = L::MulD(p, z);
    D q = L::Set1D(kAsinQ[3]);
    for (int k = 2; k >= 0; --k)
        q = L::AddD(L::MulD(q, z), L::Set1D(kAsinQ[k]));
    q = L::AddD(L::MulD(q, z), L::Set1D(1.0));
    return L::AddD(y, L::MulD(y, L::DivD(p, q)));
}

struct ARC_COSINE
{
    static constexpr float kLow = -1.0f, kHigh = 1.0f;
    static float Library(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }

    // acos for |x| <= 1: pi/2 - asin(x) up to |x| = 0.5, 2 asin(sqrt((1 - |x|) / 2)) above (taken
    // from pi for negative x).
    template <typename L> ANIM_LANES_INLINE static typename L::D Series(typename L::D x)
    {
        using D = typename L::D;
        const D ax = L::AbsD(x);
        const typename L::MD big = L::GreaterD(ax, L::Set1D(0.5));
        const D y_big = L::SqrtD(L::MulD(L::SubD(L::Set1D(1.0), ax), L::Set1D(0.5)));
        const D a = AsinSeries<L>(L::SelectD(big, y_big, x));
        const D small_result = L::SubD(L::Set1D(kHalfPi), a);
        const D twice = L::AddD(a, a);
        const D big_result = L::SelectD(L::LessD(x, L::Set1D(0.0)), L::SubD(L::Set1D(kPi), twice), twice);
        return L::SelectD(big, big_result, small_result);
    }
};

// The results of the kWidth arguments at in: FN's series where an argument lies in [kLow, kHigh],
// FN's library value elsewhere. Arguments outside enter the series as 0, so that it never meets an
// infinity or a value whose powers leave the range of a float.
template <typename L, typename FN> ANIM_LANES_INLINE void RunBlock(const float* in, float* out)
{
    using F = typename L::F;
    typename L::D lo, hi;
    const F x = L::Load(in);
    const typename L::M inside = L::And(L::GreaterEq(x, L::Set1(FN::kLow)), L::LessEq(x, L::Set1(FN::kHigh)));
    L::ToDoubles(L::Select(inside, x, L::Set1(0.0f)), lo, hi);
    const F r = L::ToFloats(FN::template Series<L>(lo), FN::template Series<L>(hi));
    if (L::All(inside))
    {
        L::Store(out, r);
        return;
    }
    float xs[L::kWidth], rs[L::kWidth];
    L::Store(xs, x);
    L::Store(rs, r);
    for (int k = 0; k < L::kWidth; ++k)
        out[k] = xs[k] >= FN::kLow && xs[k] <= FN::kHigh ? rs[k] : FN::Library(xs[k]);
}

struct BATCH
{
    const float* in; // not owned
    float* out;      // not owned; may be in
    size_t n;
};

// Whole blocks of kWidth, then the tail copied into a block padded with zeros (inside both ranges):
// every element takes the same operations on every set.
template <typename L, typename FN> ANIM_LANES_INLINE void RunBatch(const BATCH& batch)
{
    constexpr size_t kWidth = L::kWidth;
    const size_t whole = batch.n - batch.n % kWidth;
    for (size_t i = 0; i < whole; i += kWidth)
        RunBlock<L, FN>(batch.in + i, batch.out + i);
    if (whole == batch.n)
        return;
    float x[kWidth] = {}, r[kWidth];
    std::copy(batch.in + whole, batch.in + batch.n, x);
    RunBlock<L, FN>(x, r);
    std::copy(r, r + (batch.n - whole), batch.out + whole);
}

template <typename L> ANIM_LANES_INLINE void SinesLanes(const BATCH& batch)
{
    RunBatch<L, SINE>(batch);
}
template <typename L> ANIM_LANES_INLINE void ArcCosinesLanes(const BATCH& batch)
{
    RunBatch<L, ARC_COSINE>(batch);
}

ANIM_LANES_DISPATCH(Sines, const BATCH&)
ANIM_LANES_DISPATCH(ArcCosines, const BATCH&)
} // namespace

void SinBatch(const float* in, float* out, size_t n)
{
    Sines(BATCH{in, out, n});
}

void AcosBatch(const float* in, float* out, size_t n)
{
    ArcCosines(BATCH{in, out, n});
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
