// Spherical evaluation of the rotation graph, with the per-segment part of Slerp computed once.
#include "anim/curve_graph_slerp.h"

#include "math/batch_trig.h"

#include <cmath>

vec4 CCurveGraphSlerp::Evaluate(float time) const
{
    int cursor = -1;
    return EvaluateFrom(time, cursor);
}

vec4 CCurveGraphSlerp::EvaluateFrom(float time, int& cursor) const
{
    if (nodes.empty())
        return vec4();
    int p = 0;
    float u = 0.0f;
    if (const GRAPH_NODE* key = FindSegmentFrom(time, cursor, p, u))
        return key->value;
    return Interpolate(p, u);
}

vec4 CCurveGraphSlerp::Interpolate(int p, float u) const
{
    // An AddKey after loading clears the constants, so the whole Slerp runs here from the two
    // keys.
    if (!HasSegmentConstants())
    {
        vec4 result;
        return result.Slerp(nodes[static_cast<size_t>(p)].value, nodes[static_cast<size_t>(p) + 1].value, u);
    }
    float a, b;
    SineArguments(p, u, a, b);
    return Combine(p, u, SinRounded(a), SinRounded(b));
}

void CCurveGraphSlerp::KeysChanged()
{
    // Cleared before the early return, so with fewer than two keys HasSegmentConstants is false
    // and the stale end_time goes unread.
    segments.clear();
    if (nodes.size() < 2)
        return;
    segments.resize(nodes.size() - 1);
    end_time = nodes.back().time;
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
    {
        // vec4::Slerp steps 1 to 3, which depend on the keys only.
        const vec4& p = nodes[i].value;
        vec4 q = nodes[i + 1].value;
        const vec4 sum(p.x + q.x, p.y + q.y, p.z + q.z, p.w + q.w);
        const vec4 diff(p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w);
        // |p + q|² - |p - q|² is 4 p·q, so this holds when the dot product is negative: for w = 1
        // and w = -1 alone, 0 < 4 flips q.
        const bool flip = Dot4(sum, sum) < Dot4(diff, diff);
        if (flip)
            q = q * -1.0f;
        const float cosOmega = Dot4(p, q);
        SEGMENT& s = segments[i];
        // Otherwise both fields keep the zeros from resize, and sin_omega 0 makes Combine blend
        // linearly.
        if (1.0f - cosOmega > 1e-8f)
        {
            s.omega = AcosRounded(cosOmega);
            s.sin_omega = SinRounded(s.omega);
        }
        // The sign carries the flip even for a zero angle: -0 still has its sign bit, which
        // Combine reads with signbit.
        s.omega = flip ? -std::fabs(s.omega) : std::fabs(s.omega);
    }
}
