// Evaluating the held and cubic-spline curves of a glTF's samplers.
#include "tools/import/source_curve.h"

#include <algorithm>
#include <array>

namespace
{
using VALUE = std::array<double, 4>;

// Squared length below which a rotation's direction is noise (the reader refuses such keys).
constexpr double kShortestRotation = 1e-12;

VALUE Row(const std::vector<double>& rows, size_t width, size_t key)
{
    VALUE v{};
    for (size_t c = 0; c < width; ++c)
        v[c] = rows[key * width + c];
    return v;
}

// The value at ticks: the key's held value, or the Hermite segment p(s) = (2s^3 - 3s^2 + 1) v0 +
// (s^3 - 2s^2 + s) d b0 + (-2s^3 + 3s^2) v1 + (s^3 - s^2) d a1 over s in [0, 1], d the segment's
// seconds, b0 the first key's out-tangent and a1 the second key's in-tangent.
VALUE ValueAt(const SOURCE_CURVE& c, double ticks)
{
    const size_t n = c.ticks.size();
    // The last key at or before ticks (within kSameTick); 0 before the first.
    const auto after = std::upper_bound(c.ticks.begin(), c.ticks.end(), ticks + kSameTick);
    const size_t k = after == c.ticks.begin() ? 0 : static_cast<size_t>(after - c.ticks.begin()) - 1;
    if (c.interpolation == CURVE_INTERPOLATION::STEP || k + 1 >= n || ticks <= c.ticks[k])
        return Row(c.values, c.width, k);
    const double s = (ticks - c.ticks[k]) / (c.ticks[k + 1] - c.ticks[k]);
    const double d = c.seconds[k + 1] - c.seconds[k];
    const double s2 = s * s, s3 = s2 * s;
    const VALUE v0 = Row(c.values, c.width, k), v1 = Row(c.values, c.width, k + 1);
    const VALUE b0 = Row(c.out_tangents, c.width, k), a1 = Row(c.in_tangents, c.width, k + 1);
    VALUE out{};
    for (size_t i = 0; i < c.width; ++i)
        out[i] = (2 * s3 - 3 * s2 + 1) * v0[i] + (s3 - 2 * s2 + s) * d * b0[i] + (-2 * s3 + 3 * s2) * v1[i] +
                 (s3 - s2) * d * a1[i];
    return out;
}
} // namespace

DQUAT CurveRotation(const SOURCE_CURVE& curve, double ticks)
{
    VALUE v = ValueAt(curve, ticks);
    if (!(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3] > kShortestRotation))
        v = ValueAt(curve, curve.ticks.front()); // a spline through no rotation: the first key's
    DQUAT q(v[3], v[0], v[1], v[2]);
    q.Normalize();
    return q;
}

DVEC CurveTranslation(const SOURCE_CURVE& curve, double ticks)
{
    const VALUE v = ValueAt(curve, ticks);
    return DVEC(v[0], v[1], v[2]);
}

std::vector<double> CurveKeyTicks(const SOURCE_CURVE& curve, double holdTicks)
{
    std::vector<double> out;
    for (size_t k = 0; k < curve.ticks.size(); ++k)
    {
        if (curve.interpolation == CURVE_INTERPOLATION::STEP && k > 0 &&
            curve.ticks[k] - curve.ticks[k - 1] > 2.0 * holdTicks)
            out.push_back(curve.ticks[k] - holdTicks);
        out.push_back(curve.ticks[k]);
    }
    return out;
}
