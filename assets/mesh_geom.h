// CMeshGeom: a static textured triangle mesh of a model (20-byte vertices: position and texture
// coordinates) and, for the demo's morphing mesh, the morph-target data and controller attached to
// it. Made by CreateMesh, owned and drawn by CMODEL.
#pragma once

#include "assets/mesh_triangles.h"

#include <memory>

class OGL_TEXTURE_BUFFER;
class CMorphTargetController;

class CMeshGeom : public CMeshTriangles<VERTEX_POS_UV>
{
public:
    CMeshGeom();
    ~CMeshGeom() override; // morph data, then (in the base) geometry and arrays

    // The morph targets of the demo's morphing mesh: the controller is not owned; the buffer
    // texture is taken over and deleted with the mesh.
    CMorphTargetController* GetMorphController() const { return morph_controller; }
    void SetMorphController(CMorphTargetController* c) { morph_controller = c; }
    OGL_TEXTURE_BUFFER* GetMorphData() const { return morph_data.get(); }
    void SetMorphData(std::unique_ptr<OGL_TEXTURE_BUFFER> data);

private:
    CMorphTargetController* morph_controller = nullptr; // not owned: registered with the manager
    std::unique_ptr<OGL_TEXTURE_BUFFER> morph_data;     // owned: morph-target deltas, or null
};
