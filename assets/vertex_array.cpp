// Vertex array objects for the three vertex layouts.
#include "assets/vertex_array.h"

#include <cstddef>

namespace
{
// Attribute locations the mesh shaders declare.
constexpr GLuint kPosition = 0;
constexpr GLuint kTexCoord = 1;
// Only CreateSkinned enables this location and the next; the other two layouts leave them
// disabled.
constexpr GLuint kWeights = 2;
constexpr GLuint kBones = 3;

// The vertex array bound before one of ours, restored afterwards: the renderer keeps its own vertex
// array bound for the whole run (0 in a compatibility context is restored as 0).
GLuint BoundVertexArray()
{
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

// Call between Begin and End: the pointer call records the buffer bound to GL_ARRAY_BUFFER and
// stores the layout in the bound vertex array. With a buffer bound, GL takes the pointer argument
// as a byte offset.
void Attribute(GLuint location, GLint floats, GLsizei stride, size_t offset)
{
    glVertexAttribPointer(location, floats, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    glEnableVertexAttribArray(location);
}
} // namespace

OGL_VERTEX_ARRAY::OGL_VERTEX_ARRAY() = default;

OGL_VERTEX_ARRAY::~OGL_VERTEX_ARRAY()
{
    if (vertexArray)
        glDeleteVertexArrays(1, &vertexArray);
}

GLuint OGL_VERTEX_ARRAY::Begin(size_t vertexBytes, const void* vertices)
{
    // Deleted before the binding is queried: if the old array is the bound one, GL falls back to
    // 0, so End never rebinds a deleted name.
    if (vertexArray)
        glDeleteVertexArrays(1, &vertexArray);
    const GLuint previous = BoundVertexArray();
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    vertexBuffer.SetData(static_cast<GLsizeiptr>(vertexBytes), vertices, GL_STATIC_DRAW);
    return previous;
}

void OGL_VERTEX_ARRAY::End(uint16_t triangleCount, const TRIANGLE* triangles, GLuint previous)
{
    // The index buffer binding is part of the vertex array's state, so this must come before the
    // rebind. 100 triangles take 600 bytes.
    indexBuffer.SetData(static_cast<GLsizeiptr>(triangleCount * sizeof(TRIANGLE)), triangles, GL_STATIC_DRAW);
    glBindVertexArray(previous);
}

void OGL_VERTEX_ARRAY::CreatePositionUV(uint16_t vertexCount, const VERTEX_POS_UV* vertices,
                                        uint16_t triangleCount, const TRIANGLE* triangles)
{
    const GLsizei stride = sizeof(VERTEX_POS_UV);
    const GLuint previous = Begin(vertexCount * sizeof(VERTEX_POS_UV), vertices);
    Attribute(kPosition, 3, stride, offsetof(VERTEX_POS_UV, x));
    Attribute(kTexCoord, 2, stride, offsetof(VERTEX_POS_UV, u));
    End(triangleCount, triangles, previous);
}

void OGL_VERTEX_ARRAY::CreatePosition(uint16_t vertexCount, const VERTEX_POS* vertices,
                                      uint16_t triangleCount, const TRIANGLE* triangles)
{
    const GLsizei stride = sizeof(VERTEX_POS);
    const GLuint previous = Begin(vertexCount * sizeof(VERTEX_POS), vertices);
    Attribute(kPosition, 3, stride, offsetof(VERTEX_POS, x));
    End(triangleCount, triangles, previous);
}

void OGL_VERTEX_ARRAY::CreateSkinned(uint16_t vertexCount, const VERTEX_SKINNED* vertices,
                                     uint16_t triangleCount, const TRIANGLE* triangles)
{
    // 12 + 8 + 16 + 16 bytes; the weights of vertex 2 start at 2 * 52 + 20 = 124.
    const GLsizei stride = sizeof(VERTEX_SKINNED);
    const GLuint previous = Begin(vertexCount * sizeof(VERTEX_SKINNED), vertices);
    Attribute(kPosition, 3, stride, offsetof(VERTEX_SKINNED, x));
    Attribute(kTexCoord, 2, stride, offsetof(VERTEX_SKINNED, u));
    Attribute(kWeights, 4, stride, offsetof(VERTEX_SKINNED, weights));
    Attribute(kBones, 4, stride, offsetof(VERTEX_SKINNED, bones));
    End(triangleCount, triangles, previous);
}

// The count is not kept from the Create call, so the caller must pass no more triangles than were
// uploaded.
void OGL_VERTEX_ARRAY::Draw(uint16_t triangleCount) const
{
    const GLuint before = BoundVertexArray();
    glBindVertexArray(vertexArray);
    // Widened before use: 65535 triangles give 196605 indices, beyond 16 bits. The null pointer
    // means offset 0 in the recorded index buffer.
    glDrawElements(GL_TRIANGLES, 3 * static_cast<GLsizei>(triangleCount), GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(before);
}
