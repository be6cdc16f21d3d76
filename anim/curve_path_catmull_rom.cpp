// The Catmull-Rom path: controls per segment, arc length by integration, its inversion by Newton.
#include "anim/curve_path_catmull_rom.h"

#include "core/debug_draw_interface.h"

#include <cmath>

namespace
{
constexpr int kLevels = 5; // integration levels for every arc length
constexpr int kNewtonSteps = 10;
constexpr float kLengthTolerance = 0.001f; // path units
} // namespace

CCurvePathCatmullRom::CurveFNC::CurveFNC(const CCurvePathCatmullRom* aPath, int aK) : path(aPath), k(aK)
{
    vec p0, p1, p2, p3;
    path->GetControls(k - 1, p0, p1, p2, p3);
    coeffs = CatmullRomCoeffs(p0, p1, p2, p3);
}

float CCurvePathCatmullRom::CurveFNC::ArcLength(float t) const
{
    return IntegrateWith(
        t, [this](float u) { return Speed(u); }, kLevels);
}

void CCurvePathCatmullRom::GetControls(int i, vec& p0, vec& p1, vec& p2, vec& p3) const
{
    const size_t n = nodes.size();
    const size_t s = static_cast<size_t>(i);
    p0 = nodes[s > 0 ? s - 1 : 0].point;
    p1 = nodes[s].point;
    p2 = nodes[s + 1].point;
    p3 = nodes[s + 2 < n ? s + 2 : n - 1].point;
}

float CCurvePathCatmullRom::GetLength(unsigned from, unsigned to) const
{
    if (from >= to || from >= nodes.size() || to >= nodes.size())
        return 0.0f;
    float length = 0.0f;
    for (unsigned j = from; j < to; ++j)
        length += CurveFNC(this, static_cast<int>(j) + 1).ArcLength(1.0f);
    return length;
}

vec CCurvePathCatmullRom::GetPoint(float distance, bool& out_of_range) const
{
    float u = 0.0f;
    const int i = FindSegment(distance, u);
    out_of_range = i < 0;
    if (out_of_range)
        return nodes.empty() ? vec() : nodes[0].point;

    vec p0, p1, p2, p3;
    GetControls(i, p0, p1, p2, p3);
    const CurveFNC speed(this, i + 1);
    const float s = distance - nodes[static_cast<size_t>(i)].distance;
    float t = u; // the length fraction as first guess (0 on a segment of length 0)
    for (int step = 0; step < kNewtonSteps; ++step)
    {
        const float e = speed.ArcLength(t) - s;
        if (std::fabs(e) < kLengthTolerance)
            break;
        const float slope = speed.Speed(t);
        // A standing point of the parameterisation (coincident controls) would divide by zero.
        if (!(slope > 0.0f))
            break;
        t = t - e / slope;
    }
    return CatmullRomPoint(t, p0, p1, p2, p3);
}

vec CCurvePathCatmullRom::GetDirection(float distance, bool& out_of_range) const
{
    float u = 0.0f;
    const int i = FindSegment(distance, u);
    out_of_range = i < 0;
    if (out_of_range)
        return vec();
    vec p0, p1, p2, p3;
    GetControls(i, p0, p1, p2, p3);
    return CatmullRomTangent(u, p0, p1, p2, p3);
}

void CCurvePathCatmullRom::DebugDraw() const
{
    if (!g_pDebugDraw || nodes.size() < 2)
        return;
    g_pDebugDraw->BeginLines(5.0f);
    g_pDebugDraw->SetColor(1.0f, 1.0f, 0.0f);
    vec prev = nodes[0].point;
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
    {
        vec p0, p1, p2, p3;
        GetControls(static_cast<int>(i), p0, p1, p2, p3);
        // Accumulated in single precision: after ten steps t is just above 1, so the samples are
        // t = 0, 0.1, ..., 0.9.
        for (float t = 0.0f; t <= 1.0f; t += 0.1f)
        {
            const vec p = CatmullRomPoint(t, p0, p1, p2, p3);
            g_pDebugDraw->AddLine(prev, p);
            prev = p;
        }
    }
    g_pDebugDraw->EndLines();
}
