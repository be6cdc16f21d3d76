// CMeshGeomSkinned: a textured triangle mesh whose vertices carry up to four bone influences; the
// vertex shader skins it with the matrices CMODEL::DrawSkinned hands over. Made by CreateMesh, owned
// and drawn by CMODEL.
#pragma once

#include "assets/mesh_base.h"
#include "assets/vertex_formats.h"

#include <cstdint>
#include <memory>
#include <vector>

class OGL_VERTEX_ARRAY;

// Turns the packed influences of one vertex into weights and bone indices. packed[k] is the file
// value of slot k where slotMask bit k is set: its integer part is the bone, its fraction the
// weight, and a whole number k.0 means bone k - 1 with weight 1. Slots whose bit is clear get
// weight 0 and bone 0. Used by the loader; public for the tests.
void UnpackInfluences(const float packed[4], unsigned slotMask, float weights[4], float bones[4]);

class CMeshGeomSkinned : public CMeshBase
{
public:
    CMeshGeomSkinned();
    ~CMeshGeomSkinned() override; // geometry, then the arrays

    // Material index, vertices with their influences, triangles; creates the geometry when
    // context.upload. Influences must name a bone of the model.
    bool Load(CMemFile& f, const MESH_CONTEXT& context) override;
    void FreeData() override;
    MESH_KIND Kind() const override { return MESH_KIND::GEOM_SKINNED; }

    // As CMeshGeom::CreateGeometry, with the 52-byte skinned layout.
    bool CreateGeometry();
    // As CMeshGeom::Draw; the skinning itself happens in the program in use.
    void Draw();

    const std::vector<VERTEX_SKINNED>& GetVertices() const { return vertices; }
    const std::vector<TRIANGLE>& GetTriangles() const { return triangles; }
    uint16_t GetVertexCount() const { return vertex_count; }
    uint16_t GetTriangleCount() const { return triangle_count; }
    MATERIAL* GetMaterial() const { return material; }
    const OGL_VERTEX_ARRAY* GetGeometry() const { return geometry.get(); }
    bool IsHidden() const { return hidden; }
    void SetHidden(bool h) { hidden = h; }

private:
    bool ReadVertex(CMemFile& f, const MESH_CONTEXT& context, VERTEX_SKINNED& out, unsigned index) const;

    std::vector<VERTEX_SKINNED> vertices; // owned: positions, texture coordinates, unpacked influences
    std::vector<TRIANGLE> triangles;      // owned: as read
    uint16_t triangle_count = 0;
    uint16_t vertex_count = 0;
    bool hidden = false;
    std::unique_ptr<OGL_VERTEX_ARRAY> geometry; // owned: the GPU copy, null until created
    MATERIAL* material = nullptr;               // not owned: entry of the model's materials
};
