// CMeshGeom: a static textured triangle mesh of a model: its vertex and triangle arrays, its GPU
// geometry and, for the demo's morphing mesh, the morph-target data and controller attached to it.
// Made by CreateMesh, owned and drawn by CMODEL.
#pragma once

#include "assets/mesh_base.h"
#include "assets/vertex_formats.h"

#include <cstdint>
#include <memory>
#include <vector>

class OGL_TEXTURE_BUFFER;
class OGL_VERTEX_ARRAY;
class CMorphTargetController;

class CMeshGeom : public CMeshBase
{
public:
    CMeshGeom();
    ~CMeshGeom() override; // morph data, then geometry, then the arrays

    // Material index, vertices (20 bytes each), triangles; creates the geometry when context.upload.
    bool Load(CMemFile& f, const MESH_CONTEXT& context) override;
    void FreeData() override;
    MESH_KIND Kind() const override { return MESH_KIND::GEOM; }

    // Copies the arrays into a new GPU geometry (replacing any earlier one). Needs a current context.
    // False, creating nothing, once FreeData has run.
    bool CreateGeometry();
    // Binds the material's texture to unit 0, multiplies the mesh transform into the model-view
    // matrix, uploads it and draws the triangles. The caller pushes and pops the matrix around it.
    // Nothing happens while hidden or without geometry.
    void Draw();

    const std::vector<VERTEX_POS_UV>& GetVertices() const { return vertices; }
    const std::vector<TRIANGLE>& GetTriangles() const { return triangles; }
    uint16_t GetVertexCount() const { return vertex_count; }
    uint16_t GetTriangleCount() const { return triangle_count; }
    MATERIAL* GetMaterial() const { return material; }
    const OGL_VERTEX_ARRAY* GetGeometry() const { return geometry.get(); }
    bool IsHidden() const { return hidden; }
    void SetHidden(bool h) { hidden = h; }

    // The morph targets of the demo's morphing mesh: the controller is not owned; the buffer
    // texture is taken over and deleted with the mesh.
    CMorphTargetController* GetMorphController() const { return morph_controller; }
    void SetMorphController(CMorphTargetController* c) { morph_controller = c; }
    OGL_TEXTURE_BUFFER* GetMorphData() const { return morph_data.get(); }
    void SetMorphData(std::unique_ptr<OGL_TEXTURE_BUFFER> data);

private:
    std::vector<VERTEX_POS_UV> vertices; // owned: as read
    std::vector<TRIANGLE> triangles;     // owned: as read
    uint16_t triangle_count = 0;
    uint16_t vertex_count = 0;
    bool hidden = false;
    std::unique_ptr<OGL_VERTEX_ARRAY> geometry;         // owned: the GPU copy, null until created
    MATERIAL* material = nullptr;                       // not owned: entry of the model's materials
    CMorphTargetController* morph_controller = nullptr; // not owned: registered with the manager
    std::unique_ptr<OGL_TEXTURE_BUFFER> morph_data;     // owned: morph-target deltas, or null
};
