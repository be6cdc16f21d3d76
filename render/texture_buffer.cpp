// Buffer texture: the format table and the attach-then-unbind upload.
#include "render/texture_buffer.h"

namespace
{
// Stores elements in a buffer object and lets shaders read them through a texture. The constructor
// settles format and element size from this table, and Upload sizes the storage by them.
const TEXTURE_BUFFER_FORMAT kFormats[] = {
    {GL_R8, 1},      {GL_R8I, 1},      {GL_R8UI, 1},     {GL_R16, 2},      {GL_R16F, 2},      {GL_R16I, 2},
    {GL_R16UI, 2},   {GL_R32F, 4},     {GL_RGBA8, 4},    {GL_RGBA8I, 4},   {GL_RGBA8UI, 4},   {GL_RGBA16, 8},
    {GL_RGBA16I, 8}, {GL_RGBA16UI, 8}, {GL_RGBA32F, 16}, {GL_RGBA32I, 16}, {GL_RGBA32UI, 16},
};
} // namespace

TEXTURE_BUFFER_FORMAT ResolveTextureBufferFormat(GLenum requested)
{
    for (const TEXTURE_BUFFER_FORMAT& f : kFormats)
        if (f.format == requested)
            return f;
    // GL_RGB32F, for example, is not in the table and ends here, so ten elements then take 40
    // bytes, not 120.
    return {GL_R32F, 4};
}

OGL_TEXTURE_BUFFER::OGL_TEXTURE_BUFFER(GLenum requested) : buffer(GL_TEXTURE_BUFFER)
{
    const TEXTURE_BUFFER_FORMAT f = ResolveTextureBufferFormat(requested);
    internalFormat = f.format;
    elementSize = f.elementSize;
    glGenTextures(1, &texture);
}

OGL_TEXTURE_BUFFER::~OGL_TEXTURE_BUFFER()
{
    if (texture)
        glDeleteTextures(1, &texture);
}

void OGL_TEXTURE_BUFFER::Upload(GLsizei count, const void* data, GLenum usage)
{
    // The cast widens count before the multiplication, so a large byte size does not overflow int.
    // 100 elements of GL_RGBA32F make 1600 bytes.
    buffer.SetData(static_cast<GLsizeiptr>(count) * elementSize, data, usage);
    glBindTexture(GL_TEXTURE_BUFFER, texture);
    glTexBuffer(GL_TEXTURE_BUFFER, internalFormat, buffer.GetName());
    glBindTexture(GL_TEXTURE_BUFFER, 0);
}

void OGL_TEXTURE_BUFFER::Bind() const
{
    glBindTexture(GL_TEXTURE_BUFFER, texture);
}
