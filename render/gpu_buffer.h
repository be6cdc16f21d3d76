// OGL_BUFFER: owns one OpenGL buffer object tied to one binding target (vertex, index, uniform or
// buffer-texture data). Used by the renderer, the font, meshes and the scene. No error checking of
// its own: a failing call leaves the GL error state as the driver sets it.
#pragma once

#include <GL/glew.h>

class OGL_BUFFER
{
public:
    // Generates the buffer name; no storage yet. Needs a current context with GLEW initialised.
    explicit OGL_BUFFER(GLenum target);
    ~OGL_BUFFER();
    OGL_BUFFER(const OGL_BUFFER&) = delete; // owns a GL name
    OGL_BUFFER& operator=(const OGL_BUFFER&) = delete;

    // Binds and (re)allocates size bytes, copied from data unless it is null (into GPU memory).
    void SetData(GLsizeiptr size, const void* data, GLenum usage);
    // Binds and overwrites size bytes at offset (bytes).
    void SetSubData(GLintptr offset, GLsizeiptr size, const void* data);
    void Bind() const;
    // Binds and maps the whole buffer; Unmap ends the mapping on the target.
    void* Map(GLenum access);
    void Unmap();

    GLuint GetName() const { return name; }
    GLenum GetTarget() const { return target; }

private:
    GLuint name = 0;
    GLenum target;
};
