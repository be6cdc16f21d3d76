// CMeshTriangles<VERTEX>: the body the two drawable mesh classes share: a material, a vertex array of
// one record type, triangles, the GPU geometry and the draw. CMeshGeom (VERTEX_POS_UV) and
// CMeshGeomSkinned (VERTEX_SKINNED) are thin subclasses; only reading the vertices, the mesh kind
// and the attribute layout differ by vertex type. Made by CreateMesh, owned and drawn by CMODEL.
#pragma once

#include "assets/mesh_base.h"
#include "assets/vertex_formats.h"

#include <cstdint>
#include <memory>
#include <vector>

class OGL_VERTEX_ARRAY;

template <typename VERTEX> class CMeshTriangles : public CMeshBase
{
public:
    CMeshTriangles();
    ~CMeshTriangles() override; // geometry, then the arrays

    // Material index, vertices, triangles; creates the geometry when context.upload.
    bool Load(CMemFile& f, const MESH_CONTEXT& context) override;
    void FreeData() override;
    MESH_KIND Kind() const override;

    // Copies the arrays into a new GPU geometry (replacing any earlier one). Needs a current context.
    // False, creating nothing, once FreeData has run.
    bool CreateGeometry();
    // Binds the material's texture to unit 0, multiplies the mesh transform into the model-view
    // matrix, uploads it and draws the triangles. The caller pushes and pops the matrix around it.
    // Nothing happens while hidden or without geometry; a skinned mesh is skinned by the program in use.
    void Draw();

    const std::vector<VERTEX>& GetVertices() const { return vertices; }
    const std::vector<TRIANGLE>& GetTriangles() const { return triangles; }
    uint16_t GetVertexCount() const { return vertex_count; }
    uint16_t GetTriangleCount() const { return triangle_count; }
    MATERIAL* GetMaterial() const { return material; }
    const OGL_VERTEX_ARRAY* GetGeometry() const { return geometry.get(); }
    bool IsHidden() const { return hidden; }
    void SetHidden(bool h) { hidden = h; }

private:
    // Reads the vertex count and the vertices into vertices (the layout of the file record depends
    // on the vertex type); false with the error line when they are cut short or out of range.
    bool ReadVertices(CMemFile& f, const MESH_CONTEXT& context);
    // Records the attribute layout of the vertex type while the arrays go to the GPU.
    void Upload(OGL_VERTEX_ARRAY& target) const;

    std::vector<VERTEX> vertices;    // owned: as read (skinned: influences unpacked)
    std::vector<TRIANGLE> triangles; // owned: as read
    uint16_t triangle_count = 0;
    uint16_t vertex_count = 0;
    bool hidden = false;
    std::unique_ptr<OGL_VERTEX_ARRAY> geometry; // owned: the GPU copy, null until created
    MATERIAL* material = nullptr;               // not owned: entry of the model's materials
};

// What differs by vertex type, defined beside each subclass (assets/mesh_geom.cpp,
// assets/mesh_geom_skinned.cpp).
template <> MESH_KIND CMeshTriangles<VERTEX_POS_UV>::Kind() const;
template <> MESH_KIND CMeshTriangles<VERTEX_SKINNED>::Kind() const;
template <> bool CMeshTriangles<VERTEX_POS_UV>::ReadVertices(CMemFile& f, const MESH_CONTEXT& context);
template <> bool CMeshTriangles<VERTEX_SKINNED>::ReadVertices(CMemFile& f, const MESH_CONTEXT& context);
template <> void CMeshTriangles<VERTEX_POS_UV>::Upload(OGL_VERTEX_ARRAY& target) const;
template <> void CMeshTriangles<VERTEX_SKINNED>::Upload(OGL_VERTEX_ARRAY& target) const;

// Both vertex types are instantiated once, in assets/mesh_triangles.cpp.
extern template class CMeshTriangles<VERTEX_POS_UV>;
extern template class CMeshTriangles<VERTEX_SKINNED>;
