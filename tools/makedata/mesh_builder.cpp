// Vertex and triangle emission plus the basic solids of the generator.
#include "tools/makedata/mesh_builder.h"

#include "tools/makedata/quat_util.h"

#include <cassert>
#include <cmath>

// Turns simple shapes into indexed triangles appended to one target mesh. Each solid computes its
// points in local space and passes them to Vertex, which applies the current transform and returns
// the 16-bit index that Triangle then stores. Positions are baked in at that moment, so a later
// SetTransform leaves earlier vertices alone. Equal vertices are not merged, and the mesh needs
// room for the whole solid beforehand, because indices are narrowed to 16 bits.
uint16_t CMeshBuilder::Vertex(const vec& p, UV uv)
{
    assert(HasRoom(1) && "mesh is full: start another mesh before adding more vertices");
    GEN_VERTEX vtx;
    vtx.position = TransformPoint(transform, p);
    vtx.u = uv.u;
    vtx.v = uv.v;
    mesh->vertices.push_back(vtx);
    return static_cast<uint16_t>(mesh->vertices.size() - 1);
}

void CMeshBuilder::Triangle(uint16_t a, uint16_t b, uint16_t c)
{
    mesh->indices.push_back(a);
    mesh->indices.push_back(b);
    mesh->indices.push_back(c);
}

void CMeshBuilder::Quad(const vec& p0, const vec& p1, const vec& p2, const vec& p3, UV t0, UV t1, UV t2,
                        UV t3)
{
    const uint16_t a = Vertex(p0, t0);
    const uint16_t b = Vertex(p1, t1);
    const uint16_t c = Vertex(p2, t2);
    const uint16_t d = Vertex(p3, t3);
    // Both triangles share the p0-p2 diagonal and keep the quad's winding. The four vertices are
    // new on each call, so neighbouring faces can have different texture coordinates at a common
    // corner.
    Triangle(a, b, c);
    Triangle(a, c, d);
}

namespace
{
// One face of a box: corner o, edge r to the right and edge up as seen from outside (r x up points out).
struct BOX_FACE
{
    vec o, r, up;
};

// The -Y face must stay last, because Box and BoxAtlas omit the bottom by stopping after five
// faces. For +X, (0, 0, -dz) x (0, dy, 0) = (dy * dz, 0, 0), which points outwards.
void BoxFaces(const vec& lo, const vec& hi, BOX_FACE faces[6])
{
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    faces[0] = {vec(hi.x, lo.y, hi.z), vec(0, 0, -dz), vec(0, dy, 0)}; // +X
    faces[1] = {vec(lo.x, lo.y, lo.z), vec(0, 0, dz), vec(0, dy, 0)};  // -X
    faces[2] = {vec(lo.x, lo.y, hi.z), vec(dx, 0, 0), vec(0, dy, 0)};  // +Z
    faces[3] = {vec(hi.x, lo.y, lo.z), vec(-dx, 0, 0), vec(0, dy, 0)}; // -Z
    faces[4] = {vec(lo.x, hi.y, hi.z), vec(dx, 0, 0), vec(0, 0, -dz)}; // +Y
    faces[5] = {vec(lo.x, lo.y, lo.z), vec(dx, 0, 0), vec(0, 0, dz)};  // -Y
}
} // namespace

void CMeshBuilder::Box(const vec& lo, const vec& hi, float unitsPerRepeatU, float unitsPerRepeatV,
                       bool bottom)
{
    BOX_FACE faces[6];
    BoxFaces(lo, hi, faces);
    for (int f = 0; f < (bottom ? 6 : 5); ++f)
    {
        const BOX_FACE& q = faces[f];
        // Edge length over scale gives the repeat count: a 6-unit edge at 2 units per repeat ends
        // at u = 3. Both scales must be non-zero.
        const float w = q.r.Length() / unitsPerRepeatU;
        const float h = q.up.Length() / unitsPerRepeatV;
        // Side faces start v at the box bottom; top and bottom use the same scale.
        Quad(q.o, q.o + q.r, q.o + q.r + q.up, q.o + q.up, UV{0, 0}, UV{w, 0}, UV{w, h}, UV{0, h});
    }
}

// Stretches the whole rectangle over each face whatever its size, with a at the lower left corner
// seen from outside and b at the opposite one.
void CMeshBuilder::BoxAtlas(const vec& lo, const vec& hi, UV a, UV b, bool bottom)
{
    BOX_FACE faces[6];
    BoxFaces(lo, hi, faces);
    for (int f = 0; f < (bottom ? 6 : 5); ++f)
    {
        const BOX_FACE& q = faces[f];
        Quad(q.o, q.o + q.r, q.o + q.r + q.up, q.o + q.up, UV{a.u, a.v}, UV{b.u, a.v}, UV{b.u, b.v},
             UV{a.u, b.v});
    }
}

// Each segment emits its own vertices, four for the side (three for a cone) and three per cap, so
// 12 segments with both radii positive and both caps need 120.
void CMeshBuilder::Cylinder(const vec& base, float r0, float r1, float height, int segments, float uRepeat,
                            float vUnits, bool capTop, bool capBottom)
{
    const float vTop = height / vUnits;
    for (int i = 0; i < segments; ++i)
    {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const vec d0(std::sin(a0), 0, std::cos(a0)), d1(std::sin(a1), 0, std::cos(a1));
        const float u0 = uRepeat * static_cast<float>(i) / static_cast<float>(segments);
        const float u1 = uRepeat * static_cast<float>(i + 1) / static_cast<float>(segments);
        const vec top = base + vec(0, height, 0);
        if (r1 > 0.0f)
            Quad(base + d0 * r0, base + d1 * r0, top + d1 * r1, top + d0 * r1, UV{u0, 0}, UV{u1, 0},
                 UV{u1, vTop}, UV{u0, vTop});
        else
        {
            const uint16_t a = Vertex(base + d0 * r0, UV{u0, 0});
            const uint16_t b = Vertex(base + d1 * r0, UV{u1, 0});
            // A zero top radius would leave one of the quad's triangles without area, so a single
            // triangle runs to the apex, its u halfway between the base corners.
            const uint16_t c = Vertex(top, UV{0.5f * (u0 + u1), vTop});
            Triangle(a, b, c);
        }
        if (capTop && r1 > 0.0f)
        {
            const uint16_t c = Vertex(top, UV{0.5f, 0.5f});
            const uint16_t a = Vertex(top + d0 * r1, UV{0.5f + 0.5f * d0.x, 0.5f + 0.5f * d0.z});
            const uint16_t b = Vertex(top + d1 * r1, UV{0.5f + 0.5f * d1.x, 0.5f + 0.5f * d1.z});
            Triangle(c, a, b);
        }
        if (capBottom && r0 > 0.0f)
        {
            const uint16_t c = Vertex(base, UV{0.5f, 0.5f});
            const uint16_t a = Vertex(base + d0 * r0, UV{0.5f + 0.5f * d0.x, 0.5f + 0.5f * d0.z});
            const uint16_t b = Vertex(base + d1 * r0, UV{0.5f + 0.5f * d1.x, 0.5f + 0.5f * d1.z});
            // Reversed against the top cap so that this one faces down.
            Triangle(c, b, a);
        }
    }
}

// Builds a shared grid of (rings + 1) * (segments + 1) vertices, so 32 x 48 takes 1617. The last
// column repeats the first one's positions with the far edge's u, since one vertex cannot carry
// both values.
void CMeshBuilder::Ellipsoid(const vec& centre, const vec& r, int rings, int segments, UV uv0, UV uv1)
{
    const uint16_t first = static_cast<uint16_t>(mesh->vertices.size());
    for (int j = 0; j <= rings; ++j)
    {
        const float phi = -0.5f * kPi + kPi * static_cast<float>(j) / static_cast<float>(rings);
        for (int i = 0; i <= segments; ++i)
        {
            const float theta = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const vec p(r.x * std::cos(phi) * std::sin(theta), r.y * std::sin(phi),
                        r.z * std::cos(phi) * std::cos(theta));
            const float u = uv0.u + (uv1.u - uv0.u) * static_cast<float>(i) / static_cast<float>(segments);
            const float v = uv0.v + (uv1.v - uv0.v) * static_cast<float>(j) / static_cast<float>(rings);
            Vertex(centre + p, UV{u, v});
        }
    }
    const int row = segments + 1;
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i)
        {
            const uint16_t a = static_cast<uint16_t>(first + j * row + i);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + 1 + row);
            const uint16_t d = static_cast<uint16_t>(a + row);
            // At the bottom pole a and b coincide, and at the top pole c and d do, so the triangle
            // without area is left out in each case.
            if (j > 0)
                Triangle(a, b, c);
            if (j < rings - 1)
                Triangle(a, c, d);
        }
}
