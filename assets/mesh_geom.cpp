// Static mesh: reading the body, building and drawing its GPU geometry.
#include "assets/mesh_geom.h"

#include "core/mem_file.h"
#include "assets/mesh_draw.h"
#include "assets/vertex_array.h"
#include "render/texture_buffer.h"

CMeshGeom::CMeshGeom() = default;

CMeshGeom::~CMeshGeom()
{
    morph_data.reset();
    geometry.reset();
    FreeData();
}

bool CMeshGeom::Load(CMemFile& f, const MESH_CONTEXT& context)
{
    if (!ReadMaterial(f, context, material))
        return false;
    uint16_t v = 0;
    // The triangle count follows the vertices.
    if (!ReadCount(f, context, "vertices", sizeof(VERTEX_POS_UV), 2, v))
        return false;
    vertices.assign(v, VERTEX_POS_UV());
    if (f.Read(vertices.data(), v) != v)
        return Fail(context, "data end inside the vertices");
    vertex_count = v;
    if (!ReadTriangles(f, context, vertex_count, triangles, triangle_count))
        return false;
    if (context.upload)
        CreateGeometry();
    return true;
}

void CMeshGeom::FreeData()
{
    std::vector<VERTEX_POS_UV>().swap(vertices);
    std::vector<TRIANGLE>().swap(triangles);
}

bool CMeshGeom::CreateGeometry()
{
    if (vertices.size() != vertex_count || triangles.size() != triangle_count)
        return false;
    geometry.reset(new OGL_VERTEX_ARRAY());
    geometry->CreatePositionUV(vertex_count, vertices.data(), triangle_count, triangles.data());
    return true;
}

void CMeshGeom::Draw()
{
    if (hidden || !geometry)
        return;
    DrawMeshGeometry(material, transform, *geometry, triangle_count);
}

void CMeshGeom::SetMorphData(std::unique_ptr<OGL_TEXTURE_BUFFER> data)
{
    morph_data = std::move(data);
}
