// Ground-plane shape tests for the scene layout.
#include "tools/makedata/scene_layout.h"

#include "tools/makedata/quat_util.h"
#include "tools/makedata/scene_paths.h"

#include <cmath>

namespace
{
// p in the rectangle's frame (x along its local X, z along its local Z).
void ToLocal(const LAYOUT_SHAPE& r, const vec& p, float& lx, float& lz)
{
    // Undoes the yaw by projecting the offset onto the rectangle's two axes. At 90 degrees a point
    // 10 units along world +X gives lx = 0 and lz = 10.
    const float a = r.yaw * kDegToRad;
    const float dx = p.x - r.centre.x, dz = p.z - r.centre.z;
    // Local +X turned by yaw is (cos a, 0, -sin a); local +Z is (sin a, 0, cos a).
    lx = dx * std::cos(a) - dz * std::sin(a);
    lz = dx * std::sin(a) + dz * std::cos(a);
}

// Lists the corners in order around the rectangle. RectsOverlap uses only their extremes along an
// axis, so the starting corner does not matter there.
void Corners(const LAYOUT_SHAPE& r, vec out[4])
{
    const float a = r.yaw * kDegToRad;
    const vec ax(std::cos(a), 0, -std::sin(a)), az(std::sin(a), 0, std::cos(a));
    out[0] = r.centre + ax * r.halfX + az * r.halfZ;
    out[1] = r.centre - ax * r.halfX + az * r.halfZ;
    out[2] = r.centre - ax * r.halfX - az * r.halfZ;
    out[3] = r.centre + ax * r.halfX - az * r.halfZ;
}

// Separating-axis test of two rectangles grown by gap.
bool RectsOverlap(const LAYOUT_SHAPE& a, const LAYOUT_SHAPE& b, float gap)
{
    // Two rectangles have at most four different edge directions, two each, and testing those is
    // enough to decide whether they overlap.
    const LAYOUT_SHAPE* shapes[2] = {&a, &b};
    vec ca[4], cb[4];
    Corners(a, ca);
    Corners(b, cb);
    for (const LAYOUT_SHAPE* s : shapes)
        for (int axis = 0; axis < 2; ++axis)
        {
            const float ang = s->yaw * kDegToRad;
            const vec dir =
                axis == 0 ? vec(std::cos(ang), 0, -std::sin(ang)) : vec(std::sin(ang), 0, std::cos(ang));
            float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
            for (int i = 0; i < 4; ++i)
            {
                const float pa = Dot(ca[i], dir), pb = Dot(cb[i], dir);
                amin = std::fmin(amin, pa);
                amax = std::fmax(amax, pa);
                bmin = std::fmin(bmin, pb);
                bmax = std::fmax(bmax, pb);
            }
            // One axis with more than gap between the two intervals proves the shapes apart. With
            // gap = 60, amax = 100 and bmin = 161 they are separate; at bmin = 160 they still
            // count as overlapping.
            if (amax + gap < bmin || bmax + gap < amin)
                return false;
        }
    return true;
}

std::vector<vec> Resample(const std::vector<vec>& line, float spacing)
{
    std::vector<vec> out;
    for (size_t i = 0; i + 1 < line.size(); ++i)
    {
        const vec d = line[i + 1] - line[i];
        // The extra step keeps the points closer than spacing: 100 units at a spacing of 40 give 4
        // steps of 25. It also makes n at least 1, so a segment of no length does not divide by
        // zero.
        const int n = static_cast<int>(std::ceil(std::sqrt(d.x * d.x + d.z * d.z) / spacing)) + 1;
        for (int k = 0; k < n; ++k)
            out.push_back(line[i] + d * (static_cast<float>(k) / static_cast<float>(n)));
    }
    // The inner loop leaves out each segment's end, since the next segment starts there; only the
    // final point has to be added.
    if (!line.empty())
        out.push_back(line.back());
    return out;
}
} // namespace

// A radius above 0 is what marks a circle in the other methods. With r = 0 the shape acts as a
// rectangle without extent, a single point.
LAYOUT_SHAPE LAYOUT_SHAPE::Circle(const vec& c, float r)
{
    LAYOUT_SHAPE s;
    s.centre = c;
    s.radius = r;
    return s;
}

LAYOUT_SHAPE LAYOUT_SHAPE::Rect(const vec& c, float hx, float hz, float yaw)
{
    LAYOUT_SHAPE s;
    s.centre = c;
    s.halfX = hx;
    s.halfZ = hz;
    s.yaw = yaw;
    return s;
}

float LAYOUT_SHAPE::DistanceTo(const vec& p) const
{
    if (radius > 0.0f)
    {
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        return std::fmax(0.0f, std::sqrt(dx * dx + dz * dz) - radius);
    }
    float lx, lz;
    ToLocal(*this, p, lx, lz);
    // The overshoot past each edge, 0 within it. With half extents 10 and 5, a local point (13, 9)
    // overshoots by 3 and 4 and is 5 units away.
    const float ox = std::fmax(0.0f, std::fabs(lx) - halfX), oz = std::fmax(0.0f, std::fabs(lz) - halfZ);
    return std::sqrt(ox * ox + oz * oz);
}

float LAYOUT_SHAPE::Bound() const
{
    return radius > 0.0f ? radius : std::sqrt(halfX * halfX + halfZ * halfZ);
}

CSceneLayout::CSceneLayout(float roadHalfWidth, float plazaX0, float plazaZ0, float plazaX1, float plazaZ1)
    : halfWidth(roadHalfWidth), plaza{plazaX0, plazaZ0, plazaX1, plazaZ1}, road(CharacterRoute(40.0f)),
      camera(Resample(CameraRoute(), 40.0f))
{
}

// Only answers the question; the caller has to call Take to reserve the place. Plaza, road and
// camera route are checked before the placed objects, and touching the required distance exactly
// is allowed for all but the plaza margin and two rectangles.
bool CSceneLayout::Free(const LAYOUT_SHAPE& shape, const LAYOUT_RULES& rules) const
{
    const float bound = shape.Bound();
    const vec& c = shape.centre;
    // Plaza (with a margin), tested on the bounding circle.
    if (c.x + bound > plaza[0] - 40 && c.x - bound < plaza[2] + 40 && c.z + bound > plaza[1] - 40 &&
        c.z - bound < plaza[3] + 40)
        return false;
    // Distances are taken to the sampled points, not to the lines between them, which is why both
    // routes are sampled as closely as 40 units.
    for (const vec& p : road)
        if (shape.DistanceTo(p) < halfWidth + rules.roadClearance)
            return false;
    for (const vec& p : camera)
    {
        if (shape.DistanceTo(p) < rules.cameraClearance)
            return false;
        // A wedge in front of the camera (it looks along +Z): nothing tall close to the line of sight.
        const float dz = c.z - p.z;
        // dz > -bound also catches shapes that are centred behind the camera but reach past it,
        // and fmax keeps the wedge from narrowing below its base width there.
        if (rules.aheadRange > 0.0f && dz > -bound && dz < rules.aheadRange &&
            std::fabs(c.x - p.x) < bound + 100.0f + rules.aheadSpread * std::fmax(dz, 0.0f))
            return false;
    }
    for (const LAYOUT_SHAPE& o : placed)
    {
        const float dx = o.centre.x - c.x, dz = o.centre.z - c.z;
        const float reach = o.Bound() + bound + rules.gap;
        // Cheap test on bounding circles; only pairs that pass it need the exact tests below.
        if (dx * dx + dz * dz >= reach * reach)
            continue;
        // A circle is tested by its centre's distance to the other shape. This settles circle
        // against circle too; the next two tests handle the rectangle cases. A pair that none of
        // them clears is a collision.
        if (shape.radius > 0.0f && o.DistanceTo(c) >= shape.radius + rules.gap)
            continue;
        if (o.radius > 0.0f && shape.DistanceTo(o.centre) >= o.radius + rules.gap)
            continue;
        if (shape.radius <= 0.0f && o.radius <= 0.0f && !RectsOverlap(shape, o, rules.gap))
            continue;
        return false;
    }
    return true;
}
