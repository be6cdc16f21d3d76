// OGL_VERTEX_ARRAY: the GPU geometry of one drawable mesh: an interleaved vertex buffer, a 16-bit
// index buffer and the vertex array object that records their layout. Owned by the drawable meshes
// (CMeshTriangles); needs a current GL context.
#pragma once

#include "assets/vertex_formats.h"
#include "render/gpu_buffer.h"

#include <cstdint>

class OGL_VERTEX_ARRAY
{
public:
    // Generates the buffer names; no storage and no vertex array object until a Create call.
    OGL_VERTEX_ARRAY();
    ~OGL_VERTEX_ARRAY(); // deletes the vertex array object, then the buffers

    OGL_VERTEX_ARRAY(const OGL_VERTEX_ARRAY&) = delete; // owns GL names
    OGL_VERTEX_ARRAY& operator=(const OGL_VERTEX_ARRAY&) = delete;

    // Each Create uploads vertexCount vertices and triangleCount triangles (into GPU memory) and
    // records the attribute layout; afterwards the vertex array bound before is bound again. Layouts (float
    // attributes):
    //   PositionUV: stride 20; location 0 position at 0, location 1 texture coordinates at 12.
    //   Position:   stride 12; location 0 position at 0.
    //   Skinned:    stride 52; locations 0 and 1 as PositionUV, 2 weights at 20, 3 bone indices at 36.
    void CreatePositionUV(uint16_t vertexCount, const VERTEX_POS_UV* vertices, uint16_t triangleCount,
                          const TRIANGLE* triangles);
    void CreatePosition(uint16_t vertexCount, const VERTEX_POS* vertices, uint16_t triangleCount,
                        const TRIANGLE* triangles);
    void CreateSkinned(uint16_t vertexCount, const VERTEX_SKINNED* vertices, uint16_t triangleCount,
                       const TRIANGLE* triangles);

    // Draws triangleCount triangles (3 indices each, unsigned 16-bit, from offset 0) with the program
    // in use; the vertex array bound before is bound again afterwards.
    void Draw(uint16_t triangleCount) const;

    const OGL_BUFFER& GetVertexBuffer() const { return vertexBuffer; }
    const OGL_BUFFER& GetIndexBuffer() const { return indexBuffer; }
    GLuint GetVertexArray() const { return vertexArray; }

private:
    // Binds a fresh vertex array object and fills the vertex buffer; the caller sets the attributes.
    // Returns the vertex array that was bound before.
    GLuint Begin(size_t vertexBytes, const void* vertices);
    // Fills the index buffer while the vertex array is bound (so it records it), then binds the
    // previous vertex array again.
    void End(uint16_t triangleCount, const TRIANGLE* triangles, GLuint previous);

    OGL_BUFFER vertexBuffer{GL_ARRAY_BUFFER};
    OGL_BUFFER indexBuffer{GL_ELEMENT_ARRAY_BUFFER};
    GLuint vertexArray = 0;
};
