// Mesh draw: texture unit 0, model-view upload, one glDrawElements.
#include "assets/mesh_draw.h"

#include "assets/material.h"
#include "assets/vertex_array.h"
#include "math/mat4.h"
#include "render/renderer.h"
#include "render/texture.h"

void DrawMeshGeometry(const MATERIAL* material, const mat4& transform, const OGL_VERTEX_ARRAY& geometry,
                      uint16_t triangleCount)
{
    // Without a texture nothing is bound here, so unit 0 keeps its previous binding.
    if (material && material->texture)
        material->texture->Bind(GL_TEXTURE0);
    CRenderer& r = CRenderer::Instance();
    // This changes the current matrix without restoring it; the upload must follow so the draw
    // uses the product.
    r.MultMatrix(transform);
    r.UploadModelView();
    geometry.Draw(triangleCount);
}
