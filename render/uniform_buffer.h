// OGL_UNIFORM_BUFFER: a fixed-size uniform buffer exposed at one uniform-block binding point. Used by
// the renderer ("GlobalUni", point 0, 128 bytes) and the scene ("blend_shapes", point 2, 80 bytes).
#pragma once

#include "render/gpu_buffer.h"

class OGL_UNIFORM_BUFFER
{
public:
    // Generates the buffer; nothing is allocated until Allocate.
    OGL_UNIFORM_BUFFER(GLuint bindingPoint, GLint size);
    OGL_UNIFORM_BUFFER(const OGL_UNIFORM_BUFFER&) = delete; // owns a GL buffer
    OGL_UNIFORM_BUFFER& operator=(const OGL_UNIFORM_BUFFER&) = delete;

    // Allocates the recorded size, copied from data unless it is null.
    void Allocate(const void* data, GLenum usage);
    // Overwrites size bytes at offset (bytes).
    void Update(GLintptr offset, GLsizeiptr size, const void* data);
    // Makes bytes 0 .. size-1 visible at the binding point; call once after Allocate.
    void BindRange();

    GLuint GetBindingPoint() const { return bindingPoint; }
    GLint GetSize() const { return size; }
    const OGL_BUFFER& GetBuffer() const { return buffer; }

private:
    OGL_BUFFER buffer;
    GLuint bindingPoint;
    GLint size; // bytes
};
