// Static mesh: its 20-byte vertices (read as one block), its attribute layout and the morph-target
// attachments; the rest is CMeshTriangles.
#include "assets/mesh_geom.h"

#include "core/mem_file.h"
#include "assets/vertex_array.h"
#include "render/texture_buffer.h"

template <> MESH_KIND CMeshTriangles<VERTEX_POS_UV>::Kind() const
{
    return MESH_KIND::GEOM;
}

template <> bool CMeshTriangles<VERTEX_POS_UV>::ReadVertices(CMemFile& f, const MESH_CONTEXT& context)
{
    uint16_t v = 0;
    // The triangle count follows the vertices.
    if (!ReadCount(f, context, "vertices", sizeof(VERTEX_POS_UV), 2, v))
        return false;
    vertices.assign(v, VERTEX_POS_UV());
    if (f.Read(vertices.data(), v) != v)
        return Fail(context, "data end inside the vertices");
    vertex_count = v;
    return true;
}

template <> void CMeshTriangles<VERTEX_POS_UV>::Upload(OGL_VERTEX_ARRAY& target) const
{
    target.CreatePositionUV(vertex_count, vertices.data(), triangle_count, triangles.data());
}

CMeshGeom::CMeshGeom() = default;

CMeshGeom::~CMeshGeom()
{
    morph_data.reset();
}

void CMeshGeom::SetMorphData(std::unique_ptr<OGL_TEXTURE_BUFFER> data)
{
    morph_data = std::move(data);
}
