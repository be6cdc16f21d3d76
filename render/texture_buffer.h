// OGL_TEXTURE_BUFFER: a buffer texture (texels stored in a buffer object, read through a buffer
// sampler). Used by the scene for the morph-target data. Owns its texture and buffer names.
#pragma once

#include "render/gpu_buffer.h"

struct TEXTURE_BUFFER_FORMAT
{
    GLenum format;   // accepted internal format
    int elementSize; // bytes per texel
};

// The accepted format for a requested one with its texel size; unlisted formats become GL_R32F (4).
TEXTURE_BUFFER_FORMAT ResolveTextureBufferFormat(GLenum requested);

class OGL_TEXTURE_BUFFER
{
public:
    explicit OGL_TEXTURE_BUFFER(GLenum internalFormat);
    ~OGL_TEXTURE_BUFFER();
    OGL_TEXTURE_BUFFER(const OGL_TEXTURE_BUFFER&) = delete; // owns GL names
    OGL_TEXTURE_BUFFER& operator=(const OGL_TEXTURE_BUFFER&) = delete;

    // Stores count elements (count * element size bytes) and attaches them to the texture; leaves
    // no texture bound to GL_TEXTURE_BUFFER.
    void Upload(GLsizei count, const void* data, GLenum usage);
    // Binds the texture on the active unit; select the unit first.
    void Bind() const;

    GLuint GetTexture() const { return texture; }
    const OGL_BUFFER& GetBuffer() const { return buffer; }
    GLenum GetInternalFormat() const { return internalFormat; }
    int GetElementSize() const { return elementSize; }

private:
    GLuint texture = 0;
    OGL_BUFFER buffer;
    GLenum internalFormat;
    int elementSize; // bytes
};
