// Records and restores the GL state of an overlay pass.
#include "platform/gl_state_guard.h"

#include <GL/glew.h>

namespace
{
void SetEnabled(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// The zero start value matters: a query that GL rejects writes nothing, so the result is then 0,
// which for a binding means nothing bound.
int GetInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}
} // namespace

GLStateGuard::GLStateGuard()
{
    // The destructor tests this same flag, so the sampler query and the later glBindSampler are
    // either both made or both skipped.
    hasSamplers = GLEW_VERSION_3_3 || GLEW_ARB_sampler_objects;
    program = GetInt(GL_CURRENT_PROGRAM);
    vertexArray = GetInt(GL_VERTEX_ARRAY_BINDING);
    arrayBuffer = GetInt(GL_ARRAY_BUFFER_BINDING);
    elementBuffer = GetInt(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    activeTexture = GetInt(GL_ACTIVE_TEXTURE);
    // Texture bindings belong to the active unit, so this reads the caller's unit before the
    // switch to unit 0. With unit 3 active, texture2D[1] gets unit 3's texture and texture2D[0]
    // unit 0's.
    texture2D[1] = GetInt(GL_TEXTURE_BINDING_2D);
    glActiveTexture(GL_TEXTURE0);
    texture2D[0] = GetInt(GL_TEXTURE_BINDING_2D);
    if (hasSamplers)
        sampler0 = GetInt(GL_SAMPLER_BINDING);
    // Sampler and texture queries for unit 0 are done; the caller's unit is selected again.
    glActiveTexture(static_cast<GLenum>(activeTexture));
    drawFramebuffer = GetInt(GL_DRAW_FRAMEBUFFER_BINDING);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    blendSrcRgb = GetInt(GL_BLEND_SRC_RGB);
    blendDstRgb = GetInt(GL_BLEND_DST_RGB);
    blendSrcAlpha = GetInt(GL_BLEND_SRC_ALPHA);
    blendDstAlpha = GetInt(GL_BLEND_DST_ALPHA);
    blendEquationRgb = GetInt(GL_BLEND_EQUATION_RGB);
    blendEquationAlpha = GetInt(GL_BLEND_EQUATION_ALPHA);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    // Pixel-store values shape every later texture upload; a leftover row length would make the
    // caller's next upload read its rows at the wrong stride.
    unpackRowLength = GetInt(GL_UNPACK_ROW_LENGTH);
    unpackAlignment = GetInt(GL_UNPACK_ALIGNMENT);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i)
        colorMask[i] = mask[i];
    blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    cullFace = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    scissorTest = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    stencilTest = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    hasPrimitiveRestart = GLEW_VERSION_3_1;
    // The capability exists from OpenGL 3.1 on; the short circuit keeps a 3.0 context from raising
    // GL_INVALID_ENUM.
    primitiveRestart = hasPrimitiveRestart && glIsEnabled(GL_PRIMITIVE_RESTART) == GL_TRUE;

    // Comes after all the queries, or the guard would record its own values. The read framebuffer
    // binding is left alone.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Must run with the constructor's context current, since the recorded object names mean something
// only there.
GLStateGuard::~GLStateGuard()
{
    glUseProgram(static_cast<GLuint>(program));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    // The element buffer belongs to the vertex array, so it is put back after it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2D[0]));
    if (hasSamplers)
        glBindSampler(0, static_cast<GLuint>(sampler0));
    // Selecting the caller's unit last leaves it active. If that was unit 0, both binds name the
    // same texture and the second changes nothing.
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2D[1]));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb), static_cast<GLenum>(blendEquationAlpha));
    // A core context accepts only GL_FRONT_AND_BACK, so equal modes go through the combined call.
    if (polygonMode[0] == polygonMode[1])
    {
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode[0]));
    }
    else // only a compatibility context has separate modes
    {
        glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode[0]));
        glPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode[1]));
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    SetEnabled(GL_BLEND, blend);
    SetEnabled(GL_DEPTH_TEST, depthTest);
    SetEnabled(GL_CULL_FACE, cullFace);
    SetEnabled(GL_SCISSOR_TEST, scissorTest);
    SetEnabled(GL_STENCIL_TEST, stencilTest);
    if (hasPrimitiveRestart)
        SetEnabled(GL_PRIMITIVE_RESTART, primitiveRestart);
}
