// Buffer objects: every operation binds the buffer to its own target first and leaves it bound.
#include "render/gpu_buffer.h"

#include <cassert>

// Generates one buffer name on construction and deletes it on destruction; in between, each upload
// or mapping goes through the target's current binding, replacing whatever was bound there.
OGL_BUFFER::OGL_BUFFER(GLenum target) : target(target)
{
    assert(glGenBuffers && "no GL entry points: make a context current and call glewInit first");
    glGenBuffers(1, &name);
}

OGL_BUFFER::~OGL_BUFFER()
{
    // The context that owns the name must still be current here.
    if (name && glDeleteBuffers)
        glDeleteBuffers(1, &name);
}

void OGL_BUFFER::SetData(GLsizeiptr size, const void* data, GLenum usage)
{
    glBindBuffer(target, name);
    glBufferData(target, size, data, usage);
}

void OGL_BUFFER::SetSubData(GLintptr offset, GLsizeiptr size, const void* data)
{
    glBindBuffer(target, name);
    glBufferSubData(target, offset, size, data);
}

void OGL_BUFFER::Bind() const
{
    glBindBuffer(target, name);
}

void* OGL_BUFFER::Map(GLenum access)
{
    glBindBuffer(target, name);
    return glMapBuffer(target, access);
}

void OGL_BUFFER::Unmap()
{
    // Acts on the target's current binding, so no other buffer may be bound there after Map.
    glUnmapBuffer(target);
}
