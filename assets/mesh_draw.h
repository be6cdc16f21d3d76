// The draw step shared by the static and the skinned mesh: texture, transform, triangles. Called by
// CMeshGeom::Draw and CMeshGeomSkinned::Draw inside the model's matrix push and pop.
#pragma once

#include <cstdint>

struct MATERIAL;
struct mat4;
class OGL_VERTEX_ARRAY;

// Binds the material's texture to unit 0 (none without material or texture), multiplies transform
// into the model-view matrix, uploads it and draws triangleCount triangles.
void DrawMeshGeometry(const MATERIAL* material, const mat4& transform, const OGL_VERTEX_ARRAY& geometry,
                      uint16_t triangleCount);
