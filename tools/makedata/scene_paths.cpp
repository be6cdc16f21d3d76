// Uniform Catmull-Rom sampling of the character's route and polyline distances.
#include "tools/makedata/scene_paths.h"

#include <cmath>

namespace
{
// Supplies the two routes and measures distances to them on the ground plane. CharacterRoute runs
// a Catmull-Rom spline through these nodes and samples it by segment; CameraRoute returns a fixed
// closed polyline. The spline passes through each node, so moving one bends the road and shifts
// what can be placed beside it.
const vec kCharacterNodes[] = {
    vec(0, 0, -48.4106941f),           vec(1133.22229f, 0, -266.289185f), vec(-332.887054f, 0, -2935.74561f),
    vec(2801.90894f, 0, -2936.32153f), vec(2809.31885f, 0, 698.453979f),  vec(2236.61792f, 0, 1292.50061f),
    vec(1443.70862f, 0, 2012.77649f),  vec(3968.81787f, 0, 2425.6416f),
};
constexpr int kCharacterNodeCount = 8;

// Returns p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents.
vec CatmullRom(float t, const vec& p0, const vec& p1, const vec& p2, const vec& p3)
{
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

float Flat(const vec& a)
{
    return std::sqrt(a.x * a.x + a.z * a.z);
}
} // namespace

std::vector<vec> CharacterRoute(float spacing)
{
    std::vector<vec> out;
    const vec* P = kCharacterNodes;
    const int n = kCharacterNodeCount;
    for (int i = 0; i + 1 < n; ++i)
    {
        // The path clamps its end segments to the first and last node.
        const vec& p0 = P[i > 0 ? i - 1 : 0];
        const vec& p3 = P[i + 2 < n ? i + 2 : n - 1];
        // The factor 1.3 allows for the curve being longer than its chord. A chord of 1000 at
        // spacing 40 gives 33 + 1 = 34 steps. s stays below steps, so a shared node is not stored
        // twice.
        const int steps = static_cast<int>(std::ceil(Flat(P[i + 1] - P[i]) / spacing * 1.3f)) + 1;
        for (int s = 0; s < steps; ++s)
            out.push_back(
                CatmullRom(static_cast<float>(s) / static_cast<float>(steps), p0, P[i], P[i + 1], p3));
    }
    out.push_back(P[n - 1]);
    return out;
}

const std::vector<vec>& CameraRoute()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<vec> kRoute = {vec(142, 388, 596.410706f), vec(1526, 241, -2051.41064f),
                                            vec(2324, 398, -692.410706f), vec(156, 138, -432.410706f),
                                            vec(142, 388, 596.410706f)};
    return kRoute;
}

float DistanceToPolyline(const vec& p, const std::vector<vec>& line)
{
    float best = 1e30f;
    for (size_t i = 0; i + 1 < line.size(); ++i)
    {
        const vec a(line[i].x, 0, line[i].z), b(line[i + 1].x, 0, line[i + 1].z), q(p.x, 0, p.z);
        const vec ab = b - a;
        const float len2 = Dot(ab, ab);
        // A segment of no length uses its start point, which avoids a division by zero.
        float t = len2 > 0.0f ? Dot(q - a, ab) / len2 : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        best = std::fmin(best, Flat(q - (a + ab * t)));
    }
    // A single point forms no segment, so it is measured directly; an empty line returns 1e30.
    if (line.size() == 1)
        best = Flat(p - line[0]);
    return best;
}
