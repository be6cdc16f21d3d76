// Skinned mesh: reading the variable-length vertices, unpacking the influences, GPU geometry.
#include "assets/mesh_geom_skinned.h"

#include "core/mem_file.h"
#include "assets/mesh_draw.h"
#include "assets/vertex_array.h"

#include <cmath>

namespace
{
// Position and texture coordinates, then the flags byte; the influences follow.
constexpr size_t kMinSkinnedVertexSize = 5 * sizeof(float) + 1;
constexpr unsigned kSlotBits = 0x0F; // bits 0-3 announce the four influence slots; higher bits carry nothing
} // namespace

void UnpackInfluences(const float packed[4], unsigned slotMask, float weights[4], float bones[4])
{
    for (int k = 0; k < 4; ++k)
    {
        weights[k] = 0.0f;
        bones[k] = 0.0f;
        if (!(slotMask & (1u << k)))
            continue;
        const float bone = std::floor(packed[k]);
        float weight = packed[k] - bone;
        float index = bone;
        if (weight == 0.0f)
        {
            // A full weight is stored as bone + 1.
            weight = 1.0f;
            index -= 1.0f;
        }
        weights[k] = weight;
        bones[k] = index;
    }
}

CMeshGeomSkinned::CMeshGeomSkinned() = default;

CMeshGeomSkinned::~CMeshGeomSkinned()
{
    geometry.reset();
    FreeData();
}

bool CMeshGeomSkinned::ReadVertex(CMemFile& f, const MESH_CONTEXT& context, VERTEX_SKINNED& out,
                                  unsigned index) const
{
    VERTEX_POS_UV head; // position and texture coordinates, as in a static vertex
    uint8_t flags = 0;
    if (f.Read(&head, 1) != 1 || f.Read(&flags, 1) != 1)
        return Fail(context, "data end inside vertex %u", index);
    out.x = head.x;
    out.y = head.y;
    out.z = head.z;
    out.u = head.u;
    out.v = head.v;
    // Each announced slot's value goes to that slot, also when lower bits are clear (a gap).
    const unsigned mask = flags & kSlotBits;
    float packed[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        if ((mask & (1u << k)) && f.Read(&packed[k], 1) != 1)
            return Fail(context, "data end inside the influences of vertex %u", index);
    UnpackInfluences(packed, mask, out.weights, out.bones);
    for (int k = 0; k < 4; ++k)
    {
        if (!(mask & (1u << k)))
            continue;
        const float bone = out.bones[k];
        if (!std::isfinite(packed[k]) || bone < 0.0f || bone >= static_cast<float>(context.boneCount))
            return Fail(context, "vertex %u: influence %g names no bone of the %u", index,
                        static_cast<double>(packed[k]), context.boneCount);
    }
    return true;
}

bool CMeshGeomSkinned::Load(CMemFile& f, const MESH_CONTEXT& context)
{
    if (!ReadMaterial(f, context, material))
        return false;
    uint16_t v = 0;
    if (!ReadCount(f, context, "vertices", kMinSkinnedVertexSize, 2, v))
        return false;
    vertices.assign(v, VERTEX_SKINNED());
    for (unsigned i = 0; i < v; ++i)
        if (!ReadVertex(f, context, vertices[i], i))
            return false;
    vertex_count = v;
    if (!ReadTriangles(f, context, vertex_count, triangles, triangle_count))
        return false;
    if (context.upload)
        CreateGeometry();
    return true;
}

void CMeshGeomSkinned::FreeData()
{
    std::vector<VERTEX_SKINNED>().swap(vertices);
    std::vector<TRIANGLE>().swap(triangles);
}

bool CMeshGeomSkinned::CreateGeometry()
{
    if (vertices.size() != vertex_count || triangles.size() != triangle_count)
        return false;
    geometry.reset(new OGL_VERTEX_ARRAY());
    geometry->CreateSkinned(vertex_count, vertices.data(), triangle_count, triangles.data());
    return true;
}

void CMeshGeomSkinned::Draw()
{
    if (hidden || !geometry)
        return;
    DrawMeshGeometry(material, transform, *geometry, triangle_count);
}
