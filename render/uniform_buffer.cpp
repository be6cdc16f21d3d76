// Uniform buffer: storage, sub-range updates and its indexed binding.
#include "render/uniform_buffer.h"

// Keeps a fixed size and binding point for one buffer: Allocate creates the storage, which Update
// needs before it can overwrite parts.
OGL_UNIFORM_BUFFER::OGL_UNIFORM_BUFFER(GLuint bindingPoint, GLint size)
    : buffer(GL_UNIFORM_BUFFER), bindingPoint(bindingPoint), size(size)
{
}

void OGL_UNIFORM_BUFFER::Allocate(const void* data, GLenum usage)
{
    buffer.SetData(size, data, usage);
}

void OGL_UNIFORM_BUFFER::Update(GLintptr offset, GLsizeiptr bytes, const void* data)
{
    buffer.SetSubData(offset, bytes, data);
}

void OGL_UNIFORM_BUFFER::BindRange()
{
    // Uses the full recorded size, so Allocate must come first.
    glBindBufferRange(GL_UNIFORM_BUFFER, bindingPoint, buffer.GetName(), 0, size);
}
