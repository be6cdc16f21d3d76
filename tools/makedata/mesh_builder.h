// CMeshBuilder: appends vertices, triangles and simple solids (boxes, cylinders, cones, ellipsoids,
// ribbons) to a GEN_MESH under a placement matrix. Used by every generator of the demo data.
// Faces are wound counter-clockwise as seen from outside, because the renderer culls back faces.
#pragma once

#include "math/mat4.h"
#include "tools/makedata/gen_model.h"

#include <cstdint>

struct UV
{
    float u = 0.0f, v = 0.0f;
};

class CMeshBuilder
{
public:
    explicit CMeshBuilder(GEN_MESH& target) : mesh(&target) {}

    // Placement of everything added afterwards (model space); identity at construction.
    void SetTransform(const mat4& m) { transform = m; }
    const mat4& GetTransform() const { return transform; }

    // The mesh being filled (for edits of vertices already added).
    GEN_MESH& Mesh() { return *mesh; }

    // Room for count more vertices under the 16-bit index limit.
    bool HasRoom(size_t count) const { return mesh->vertices.size() + count <= kMaxMeshVertices; }

    // A vertex at the placed position p; returns its index.
    uint16_t Vertex(const vec& p, UV uv);
    void Triangle(uint16_t a, uint16_t b, uint16_t c);
    // Quad p0 p1 p2 p3, counter-clockwise seen from the front, as two triangles.
    void Quad(const vec& p0, const vec& p1, const vec& p2, const vec& p3, UV t0, UV t1, UV t2, UV t3);

    // Axis-aligned box (before placement) between lo and hi. Side faces map u along the face and v
    // up, top and bottom map x and z; unitsPerRepeat sets the texture scale.
    void Box(const vec& lo, const vec& hi, float unitsPerRepeatU, float unitsPerRepeatV, bool bottom = false);
    // The same box with every face given one texture rectangle [u0, u1] x [v0, v1] (an atlas cell).
    void BoxAtlas(const vec& lo, const vec& hi, UV lo_uv, UV hi_uv, bool bottom = false);

    // Frustum along +Y from the centre of its base: radii r0 at the bottom and r1 at the top
    // (r1 = 0 gives a cone), segments around, u wrapping uRepeat times, v = height / vUnits.
    void Cylinder(const vec& base, float r0, float r1, float height, int segments, float uRepeat,
                  float vUnits, bool capTop, bool capBottom);

    // Ellipsoid around centre with radii r, rings x segments, u around, v from bottom to top,
    // both mapped into the rectangle [uv0, uv1].
    void Ellipsoid(const vec& centre, const vec& r, int rings, int segments, UV uv0, UV uv1);

private:
    GEN_MESH* mesh; // not owned
    mat4 transform;
};
