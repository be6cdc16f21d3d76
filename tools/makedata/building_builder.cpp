// Building geometry. Walls are quads split at storey heights so each storey maps one texture
// repeat vertically; roofs are two slopes with their undersides, so the eaves are solid from below.
#include "tools/makedata/building_builder.h"

#include "tools/makedata/quat_util.h"

#include <cmath>

namespace
{
constexpr float kFoundation = -6.0f; // walls reach below the ground, which lies a little under y = 0
constexpr float kOverhang = 40.0f;
constexpr float kRoofTexel = 200.0f; // roof texture repeat

mat4 Placement(const vec& origin, float yaw)
{
    mat4 m;
    m.SetRotation(QuatAxisAngle(vec(0, 1, 0), yaw));
    m.SetTranslation(origin);
    return m;
}

// A wall from corner a to corner b (left to right seen from outside) between heights y0 and y1;
// u counts repeats of uUnits from a, v counts storeys from vBase.
void Wall(CMeshBuilder& b, const vec& a, const vec& c, float y0, float y1, float uUnits, float vBase)
{
    const float len = std::sqrt((c.x - a.x) * (c.x - a.x) + (c.z - a.z) * (c.z - a.z));
    const float u1 = len / uUnits;
    const float v0 = (y0 - vBase) / kStoreyHeight, v1 = (y1 - vBase) / kStoreyHeight;
    b.Quad(vec(a.x, y0, a.z), vec(c.x, y0, c.z), vec(c.x, y1, c.z), vec(a.x, y1, a.z), UV{0, v0}, UV{u1, v0},
           UV{u1, v1}, UV{0, v1});
}

// Gable triangle on the wall from a to c (seen from outside), from height y up to the apex.
void Gable(CMeshBuilder& b, const vec& a, const vec& c, float y, float apex)
{
    const float len = std::sqrt((c.x - a.x) * (c.x - a.x) + (c.z - a.z) * (c.z - a.z));
    const float u = len / kBayWidth;
    const uint16_t i0 = b.Vertex(vec(a.x, y, a.z), UV{0, 0});
    const uint16_t i1 = b.Vertex(vec(c.x, y, c.z), UV{u, 0});
    const uint16_t i2 =
        b.Vertex(vec(0.5f * (a.x + c.x), apex, 0.5f * (a.z + c.z)), UV{0.5f * u, (apex - y) / kBayWidth});
    b.Triangle(i0, i1, i2);
}

// Two roof slopes over a footprint of half-width hw (x) and half-depth hd (z), ridge along x.
void GableRoof(CMeshSet& set, int material, const mat4& place, float hw, float hd, float top, float pitch)
{
    CMeshBuilder b = set.Builder(material, 16);
    b.SetTransform(place);
    const float slope = std::tan(pitch * kDegToRad);
    const float ridge = top + hd * slope, eave = top - kOverhang * slope;
    const float x0 = -hw - kOverhang, x1 = hw + kOverhang, ze = hd + kOverhang;
    const float run = std::sqrt(ze * ze + (ridge - eave) * (ridge - eave)) / kRoofTexel;
    const float w = (x1 - x0) / kRoofTexel;
    // Front slope, back slope, then the undersides with reversed winding.
    const vec f0(x0, eave, ze), f1(x1, eave, ze), f2(x1, ridge, 0), f3(x0, ridge, 0);
    const vec k0(x1, eave, -ze), k1(x0, eave, -ze), k2(x0, ridge, 0), k3(x1, ridge, 0);
    b.Quad(f0, f1, f2, f3, UV{0, 0}, UV{w, 0}, UV{w, run}, UV{0, run});
    b.Quad(k0, k1, k2, k3, UV{0, 0}, UV{w, 0}, UV{w, run}, UV{0, run});
    b.Quad(f0, f3, f2, f1, UV{0, 0}, UV{0, run}, UV{w, run}, UV{w, 0});
    b.Quad(k0, k3, k2, k1, UV{0, 0}, UV{0, run}, UV{w, run}, UV{w, 0});
}

// Walls of a box footprint: front and back on z = +-hd, sides on x = +-hw.
void StoreyWalls(CMeshBuilder& b, float hw, float hd, float y0, float y1, float uUnits, float vBase,
                 bool sides, bool frontBack)
{
    const vec fl(-hw, 0, hd), fr(hw, 0, hd), br(hw, 0, -hd), bl(-hw, 0, -hd);
    if (frontBack)
    {
        Wall(b, fl, fr, y0, y1, uUnits, vBase);
        Wall(b, br, bl, y0, y1, uUnits, vBase);
    }
    if (sides)
    {
        Wall(b, fr, br, y0, y1, uUnits, vBase);
        Wall(b, bl, fl, y0, y1, uUnits, vBase);
    }
}
} // namespace

float HouseHalfWidth(const HOUSE& house)
{
    return 0.5f * static_cast<float>(house.bays) * kBayWidth + kOverhang;
}

float HouseHalfDepth(const HOUSE& house)
{
    return 0.5f * static_cast<float>(house.depthBays) * kBayWidth + kOverhang;
}

void AddHouse(CMeshSet& set, const BUILDING_MATERIALS& mat, const HOUSE& house)
{
    const mat4 place = Placement(house.origin, house.yaw);
    const float hw = 0.5f * house.bays * kBayWidth, hd = 0.5f * house.depthBays * kBayWidth;
    const float top = house.floors * kStoreyHeight;
    const float pitch = house.roof == 0 ? 38.0f : 45.0f;

    // Ground floor: doors and windows at front and back, windows on the sides.
    {
        CMeshBuilder b = set.Builder(mat.groundFloor, 8);
        b.SetTransform(place);
        StoreyWalls(b, hw, hd, kFoundation, kStoreyHeight, 2.0f * kBayWidth, 0.0f, false, true);
    }
    {
        CMeshBuilder b = set.Builder(mat.upperWalls[house.wall], 8 * house.floors + 8);
        b.SetTransform(place);
        StoreyWalls(b, hw, hd, kFoundation, kStoreyHeight, kBayWidth, 0.0f, true, false);
        if (house.floors > 1)
            StoreyWalls(b, hw, hd, kStoreyHeight, top, kBayWidth, 0.0f, true, true);
    }
    {
        CMeshBuilder b = set.Builder(mat.gable, 6);
        b.SetTransform(place);
        const float apex = top + hd * std::tan(pitch * kDegToRad);
        Gable(b, vec(hw, 0, hd), vec(hw, 0, -hd), top, apex);
        Gable(b, vec(-hw, 0, -hd), vec(-hw, 0, hd), top, apex);
    }
    GableRoof(set, mat.roofs[house.roof], place, hw, hd, top, pitch);
    if (house.chimney)
    {
        CMeshBuilder b = set.Builder(mat.chimney, 24);
        b.SetTransform(place);
        const float cx = hw * 0.45f, cz = -hd * 0.4f;
        const float roofAt = top + (hd - std::fabs(cz)) * std::tan(pitch * kDegToRad);
        b.Box(vec(cx - 30, roofAt - 60, cz - 30), vec(cx + 30, roofAt + 110, cz + 30), 120.0f, 120.0f);
    }
}

void AddChurch(CMeshSet& set, const BUILDING_MATERIALS& mat, const vec& origin, float yaw)
{
    const mat4 place = Placement(origin, yaw);
    // Nave: 600 wide (x), 1200 long (z), 800 high, the tower at its front end (+z).
    const float hw = 300.0f, hd = 600.0f, top = 800.0f;
    {
        CMeshBuilder b = set.Builder(mat.churchStone, 32);
        b.SetTransform(place);
        StoreyWalls(b, hw, hd, kFoundation, top, 200.0f, -100.0f, true, true);
    }
    {
        CMeshBuilder b = set.Builder(mat.churchStone, 6);
        b.SetTransform(place);
        const float apex = top + hw * std::tan(40.0f * kDegToRad);
        // The nave's ridge runs along z: its gables are the front and back walls.
        Gable(b, vec(-hw, 0, hd), vec(hw, 0, hd), top, apex);
        Gable(b, vec(hw, 0, -hd), vec(-hw, 0, -hd), top, apex);
    }
    {
        mat4 turned = place;
        turned = turned * Placement(vec(0, 0, 0), 90.0f);
        GableRoof(set, mat.roofs[1], turned, hd, hw, top, 40.0f);
    }
    // Tower: 300 square, 1200 high, then a spire of 600.
    const float th = 150.0f, tz = hd + th - 20.0f, tt = 1200.0f;
    {
        CMeshBuilder b = set.Builder(mat.churchStone, 32);
        b.SetTransform(place * Placement(vec(0, 0, tz), 0.0f));
        StoreyWalls(b, th, th, kFoundation, tt, 150.0f, -150.0f, true, true);
    }
    {
        CMeshBuilder b = set.Builder(mat.roofs[1], 16);
        b.SetTransform(place * Placement(vec(0, 0, tz), 0.0f));
        const float s = th + 20.0f, apexY = tt + 600.0f;
        const vec c[4] = {vec(-s, tt, s), vec(s, tt, s), vec(s, tt, -s), vec(-s, tt, -s)};
        const float slant = std::sqrt(600.0f * 600.0f + s * s) / kRoofTexel;
        for (int i = 0; i < 4; ++i)
        {
            const vec& a = c[i];
            const vec& d = c[(i + 1) % 4];
            const uint16_t i0 = b.Vertex(a, UV{0, 0});
            const uint16_t i1 = b.Vertex(d, UV{2.0f * s / kRoofTexel, 0});
            const uint16_t i2 = b.Vertex(vec(0, apexY, 0), UV{s / kRoofTexel, slant});
            b.Triangle(i0, i1, i2);
        }
    }
}
