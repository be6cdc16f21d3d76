// The shared body of the drawable meshes: reading the record, GPU geometry, drawing.
#include "assets/mesh_triangles.h"

#include "assets/material.h"
#include "assets/vertex_array.h"
#include "render/renderer.h"
#include "render/texture.h"

template <typename VERTEX> CMeshTriangles<VERTEX>::CMeshTriangles() = default;

template <typename VERTEX> CMeshTriangles<VERTEX>::~CMeshTriangles()
{
    geometry.reset();
    FreeData();
}

template <typename VERTEX> bool CMeshTriangles<VERTEX>::Load(CMemFile& f, const MESH_CONTEXT& context)
{
    // The short-circuit keeps the file order, and ReadVertices must come before the triangles
    // because it sets the vertex_count their indices are checked against.
    if (!ReadMaterial(f, context, material) || !ReadVertices(f, context))
        return false;
    if (!ReadTriangles(f, context, vertex_count, triangles, triangle_count))
        return false;
    // Without upload the arrays stay in memory, so CreateGeometry can run later, as
    // CMODEL::CreateGpuResources does.
    if (context.upload)
        CreateGeometry();
    return true;
}

template <typename VERTEX> void CMeshTriangles<VERTEX>::FreeData()
{
    std::vector<VERTEX>().swap(vertices);
    std::vector<TRIANGLE>().swap(triangles);
}

template <typename VERTEX> bool CMeshTriangles<VERTEX>::CreateGeometry()
{
    // FreeData empties the arrays but keeps the counts: 300 vertices then compare as 0 against 300
    // and the call fails.
    if (vertices.size() != vertex_count || triangles.size() != triangle_count)
        return false;
    geometry.reset(new OGL_VERTEX_ARRAY());
    Upload(*geometry);
    return true;
}

template <typename VERTEX> void CMeshTriangles<VERTEX>::Draw()
{
    if (hidden || !geometry)
        return;
    if (material && material->texture)
        material->texture->Bind(GL_TEXTURE0);
    CRenderer& r = CRenderer::Instance();
    r.MultMatrix(transform);
    r.UploadModelView();
    // The retained count lets drawing continue after FreeData.
    geometry->Draw(triangle_count);
}

// The member templates are defined in this file, so each vertex type needs its instantiation here.
template class CMeshTriangles<VERTEX_POS_UV>;
template class CMeshTriangles<VERTEX_SKINNED>;
