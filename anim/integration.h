// Numerical integration of a scalar function over [0, x]: truncated trapezoid sums refined by
// repeated extrapolation. The Catmull-Rom path measures its arc length with it.
#pragma once

#include <cfloat>
#include <cmath>

// An integrand: a function of one float.
class IntegrationFNC
{
public:
    virtual float Evaluate(float t) const = 0;

protected:
    // Integrands are never deleted through this interface.
    ~IntegrationFNC() = default;
};

constexpr int kMaxIntegrationLevels = 16;

// The truncated trapezoid sum with m sub-intervals of [0, x]: the terms of the first m - 1
// sub-intervals only (the last one is left out), so 0 for m <= 1. Every term evaluates f at both
// of its ends.
float TrapezoidSum(float x, const IntegrationFNC& f, int m);

// R[j] = TrapezoidSum(x, f, 2^j) for j = 0..levels, then for i = 1..levels the passes
// R[j] = R[j+1] + (R[j+1] - R[j]) / (2^i - 1); the result is R[0]. 0 when levels < 2; levels above
// kMaxIntegrationLevels count as kMaxIntegrationLevels. Exact for constants and linear functions.
float Integrate(float x, const IntegrationFNC& f, int levels);

// The same for any callable float(float) (inlined integrands): the integrand is sampled once per
// point of the finest grid, which gives bit-identical sums to evaluating it at both ends of every
// term whenever the grid points coincide exactly (x / 2^levels a normal number); otherwise, and
// above kSampledLevels, it evaluates per term.
template <typename F> float IntegrateWith(float x, const F& f, int levels);

// ---- implementation --------------------------------------------------------------------------

namespace integration_detail
{
constexpr int kSampledLevels = 8; // the sampled grid lives on the stack up to 2^8 points

inline float Term(float h, float fa, float fb)
{
    return h * (fa + fb) / 2.0f;
}

template <typename F> float PerTermSum(float x, const F& f, int m)
{
    if (m < 1)
        return 0.0f;
    const float h = x / static_cast<float>(m);
    float s = 0.0f;
    for (int j = 0; j + 1 < m; ++j)
        s += Term(h, f(static_cast<float>(j) * h), f(static_cast<float>(j + 1) * h));
    return s;
}
} // namespace integration_detail

template <typename F> float IntegrateWith(float x, const F& f, int levels)
{
    using namespace integration_detail;
    if (levels < 2)
        return 0.0f;
    if (levels > kMaxIntegrationLevels)
        levels = kMaxIntegrationLevels;

    float r[kMaxIntegrationLevels + 1];
    const int finest = 1 << levels;
    // Point k of level j, k * (x / 2^j), equals point k * 2^(levels - j) of the finest grid,
    // (k * 2^(levels - j)) * (x / 2^levels), exactly when x / 2^levels is normal: dividing by a
    // power of two is then exact and both products round the same real number.
    const bool exactGrid =
        std::isfinite(x) && (x == 0.0f || std::fabs(x) / static_cast<float>(finest) >= FLT_MIN);
    if (levels <= kSampledLevels && exactGrid)
    {
        float fine[1 << kSampledLevels];
        const float hFine = x / static_cast<float>(finest);
        // Points 0 .. finest - 1: the last counted term of the finest sum ends at finest - 1.
        for (int k = 0; k < finest; ++k)
            fine[k] = f(static_cast<float>(k) * hFine);
        for (int j = 0; j <= levels; ++j)
        {
            const int m = 1 << j, stride = finest / m;
            const float h = x / static_cast<float>(m);
            float s = 0.0f;
            for (int i = 0; i + 1 < m; ++i)
                s += Term(h, fine[i * stride], fine[(i + 1) * stride]);
            r[j] = s;
        }
    }
    else
    {
        for (int j = 0; j <= levels; ++j)
            r[j] = PerTermSum(x, f, 1 << j);
    }

    for (int i = 1; i <= levels; ++i)
    {
        const float divisor = static_cast<float>((1 << i) - 1);
        for (int j = 0; j <= levels - i; ++j)
            r[j] = r[j + 1] + (r[j + 1] - r[j]) / divisor;
    }
    return r[0];
}
