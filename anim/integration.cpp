// The truncated trapezoid sums and their extrapolation, with the integrand sampled once per point
// of the finest grid when that gives exactly the same arguments as the per-term evaluation.
#include "anim/integration.h"

#include <cfloat>
#include <cmath>

namespace
{
// Levels up to this sample the finest grid once into a stack buffer; above it every term evaluates
// the integrand at both of its ends.
constexpr int kSampledLevels = 8;

inline float Term(float h, float fa, float fb)
{
    return h * (fa + fb) / 2.0f;
}

float SampledSum(const float* fine, int stride, int m, float h)
{
    float s = 0.0f;
    for (int j = 0; j + 1 < m; ++j)
        s += Term(h, fine[j * stride], fine[(j + 1) * stride]);
    return s;
}
} // namespace

float TrapezoidSum(float x, const IntegrationFNC& f, int m)
{
    if (m < 1)
        return 0.0f;
    const float h = x / static_cast<float>(m);
    float s = 0.0f;
    for (int j = 0; j + 1 < m; ++j)
        s += Term(h, f.Evaluate(static_cast<float>(j) * h), f.Evaluate(static_cast<float>(j + 1) * h));
    return s;
}

float Integrate(float x, const IntegrationFNC& f, int levels)
{
    if (levels < 2)
        return 0.0f;
    if (levels > kMaxIntegrationLevels)
        levels = kMaxIntegrationLevels;

    float r[kMaxIntegrationLevels + 1];
    const int finest = 1 << levels;
    // The grid point k * (x / 2^j) of level j equals (k * 2^(levels - j)) * (x / 2^levels) exactly
    // when x / 2^levels is a normal number (dividing by a power of two is then exact), so one
    // sample per finest point serves every level.
    const bool exactGrid =
        std::isfinite(x) && (x == 0.0f || std::fabs(x) / static_cast<float>(finest) >= FLT_MIN);
    if (levels <= kSampledLevels && exactGrid)
    {
        float fine[1 << kSampledLevels];
        const float hFine = x / static_cast<float>(finest);
        // Points 0 .. finest - 1: the last counted term of the finest sum ends at finest - 1.
        for (int k = 0; k < finest; ++k)
            fine[k] = f.Evaluate(static_cast<float>(k) * hFine);
        for (int j = 0; j <= levels; ++j)
        {
            const int m = 1 << j;
            r[j] = SampledSum(fine, finest / m, m, x / static_cast<float>(m));
        }
    }
    else
    {
        for (int j = 0; j <= levels; ++j)
            r[j] = TrapezoidSum(x, f, 1 << j);
    }

    for (int i = 1; i <= levels; ++i)
    {
        const float divisor = static_cast<float>((1 << i) - 1);
        for (int j = 0; j <= levels - i; ++j)
            r[j] = r[j + 1] + (r[j + 1] - r[j]) / divisor;
    }
    return r[0];
}
