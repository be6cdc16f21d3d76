// Tree and rock geometry.
#include "tools/makedata/vegetation_builder.h"

#include "tools/makedata/noise.h"
#include "tools/makedata/quat_util.h"

#include <cmath>

namespace
{
// Each plant or rock is modelled around its own foot at the origin, then turned by a random yaw
// about Y and moved to base. Trees are drawn at a nominal size and scaled by k. Crowns and rocks
// start as ellipsoids whose freshly appended vertices Lumpy then displaces in place. The shapes
// draw from the shared random stream as they go, so adding or moving a draw changes whatever is
// built after it.
mat4 Turned(const vec& base, float yaw)
{
    mat4 m;
    m.SetRotation(QuatAxisAngle(vec(0, 1, 0), yaw));
    m.SetTranslation(base);
    return m;
}

// Pushes the vertices [first, end) of the mesh away from centre by a smooth random amount.
void Lumpy(GEN_MESH& mesh, size_t first, const vec& centre, float amount, uint32_t seed)
{
    // The range runs to the end of the mesh, so this must be called right after the shape is
    // appended and before anything else is.
    for (size_t i = first; i < mesh.vertices.size(); ++i)
    {
        vec d = mesh.vertices[i].position - centre;
        const float len = d.Length();
        // A vertex on the centre has no direction to move in, and its length could not be divided
        // by.
        if (len <= 0.0f)
            continue;
        const vec n = d * (1.0f / len);
        // The noise depends on direction alone, so duplicate vertices along a texture seam move
        // together and the surface stays closed. The offset of 5 keeps both coordinates positive.
        const float s = ValueNoise(n.x * 2.0f + 5.0f, n.z * 2.0f + n.y * 1.7f + 5.0f, 64, seed);
        // With amount 0.35, s from 0 to 1 scales the distance by 0.825 to 1.175.
        mesh.vertices[i].position = centre + n * (len * (1.0f + amount * (s - 0.5f)));
    }
}
} // namespace

void AddSpruce(CMeshSet& set, const VEGETATION_MATERIALS& mat, const vec& base, float height,
               CRandomStream& rng)
{
    // 620 is the tip of the top tier, 405 + 215. A height of 310 gives k = 0.5 and a tip at 310.
    const float k = height / 620.0f;
    const mat4 place = Turned(base, rng.Range(0, 360));
    {
        CMeshBuilder b = set.Builder(mat.bark, 64);
        b.SetTransform(place);
        b.Cylinder(vec(0, -6, 0), 20 * k, 11 * k, 140 * k, 7, 2.0f, 120.0f * k, false, false);
    }
    CMeshBuilder b = set.Builder(mat.needles, 200);
    b.SetTransform(place);
    // Three tiers, each a cone with a closed underside, slightly irregular.
    const float tiers[3][3] = {{90, 180, 270}, {250, 135, 240}, {405, 90, 215}};
    for (const auto& t : tiers)
    {
        // Only the radius varies. The tier heights stay fixed so that they overlap: the first ends
        // at 360 and the second starts at 250.
        const float r = t[1] * k * rng.Range(0.9f, 1.1f);
        b.Cylinder(vec(0, t[0] * k, 0), r, 0.0f, t[2] * k, 9, 3.0f, 100.0f * k, false, true);
    }
}

void AddBroadleaf(CMeshSet& set, const VEGETATION_MATERIALS& mat, const vec& base, float height,
                  CRandomStream& rng)
{
    const float k = height / 700.0f;
    const mat4 place = Turned(base, rng.Range(0, 360));
    {
        CMeshBuilder b = set.Builder(mat.bark, 80);
        b.SetTransform(place);
        b.Cylinder(vec(0, -6, 0), 26 * k, 16 * k, 330 * k, 7, 2.0f, 150.0f * k, false, false);
        // Two boughs leaning out of the trunk.
        mat4 bough = place;
        mat4 tilt;
        tilt.SetRotation(QuatAxisAngle(vec(0, 0, 1), 35));
        tilt.SetTranslation(vec(0, 230 * k, 0));
        b.SetTransform(bough * tilt);
        b.Cylinder(vec(0, 0, 0), 12 * k, 7 * k, 170 * k, 5, 1.0f, 150.0f * k, false, false);
        // Only the rotation is replaced; the second bough relies on tilt keeping the translation
        // set for the first.
        tilt.SetRotation(QuatAxisAngle(vec(0.3f, 0, -1), 38));
        b.SetTransform(bough * tilt);
        b.Cylinder(vec(0, 0, 0), 12 * k, 7 * k, 160 * k, 5, 1.0f, 150.0f * k, false, false);
    }
    CMeshBuilder b = set.Builder(mat.leaves, 400);
    b.SetTransform(place);
    const vec blobs[4] = {vec(0, 500, 0), vec(110, 420, 40), vec(-100, 440, -60), vec(20, 580, -30)};
    const float radii[4] = {210, 150, 160, 130};
    for (int i = 0; i < 4; ++i)
    {
        // Taken before the ellipsoid is added, so that Lumpy leaves the earlier blobs and trees in
        // this mesh alone.
        const size_t first = b.Mesh().vertices.size();
        const float r = radii[i] * k * rng.Range(0.85f, 1.15f);
        const vec c = blobs[i] * k;
        b.Ellipsoid(c, vec(r, r * 0.85f, r), 6, 10, UV{0, 0}, UV{r / 40.0f, r / 60.0f});
        // The stored vertices are already in placed coordinates, so the centre has to go through
        // the same transform.
        Lumpy(b.Mesh(), first, TransformPoint(place, c), 0.35f, rng.Next());
    }
}

void AddRock(CMeshSet& set, const VEGETATION_MATERIALS& mat, const vec& base, float size, CRandomStream& rng)
{
    const mat4 place = Turned(base, rng.Range(0, 360));
    CMeshBuilder b = set.Builder(mat.rock, 120);
    b.SetTransform(place);
    const size_t first = b.Mesh().vertices.size();
    const vec r(0.5f * size * rng.Range(0.8f, 1.2f), 0.32f * size * rng.Range(0.7f, 1.2f),
                0.5f * size * rng.Range(0.7f, 1.1f));
    // The centre sits below one radius, which sinks the rock: r.y = 32 puts it at 14.4, spanning
    // -17.6 to 46.4 before the lumps.
    const vec c(0, r.y * 0.45f, 0);
    b.Ellipsoid(c, r, 6, 10, UV{0, 0}, UV{size / 150.0f, size / 300.0f});
    Lumpy(b.Mesh(), first, TransformPoint(place, c), 0.5f, rng.Next());
}
