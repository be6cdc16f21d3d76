// GLStateGuard: records the OpenGL state an overlay pass (the list windows) may change and puts it
// back on scope exit, so the renderer's view of the context (program, bindings, enables) stays true.
// Needs a current OpenGL 3.0 context and GLEW.
#pragma once

class GLStateGuard
{
public:
    // Records the state; then binds the default draw framebuffer and enables every colour channel,
    // so the overlay lands in the window's back buffer.
    GLStateGuard();
    // Puts every recorded value back.
    ~GLStateGuard();
    GLStateGuard(const GLStateGuard&) = delete; // restores once
    GLStateGuard& operator=(const GLStateGuard&) = delete;

private:
    int program = 0;
    int vertexArray = 0;
    int arrayBuffer = 0;
    int elementBuffer = 0; // of the recorded vertex array
    int activeTexture = 0;
    int texture2D[2] = {}; // unit 0 and the active unit
    int sampler0 = 0;      // sampler bound to unit 0 (GL 3.3)
    int drawFramebuffer = 0;
    int viewport[4] = {};
    int scissorBox[4] = {};
    int blendSrcRgb = 0;
    int blendDstRgb = 0;
    int blendSrcAlpha = 0;
    int blendDstAlpha = 0;
    int blendEquationRgb = 0;
    int blendEquationAlpha = 0;
    int polygonMode[2] = {};
    int unpackRowLength = 0;
    int unpackAlignment = 0;
    unsigned char colorMask[4] = {};
    bool blend = false;
    bool depthTest = false;
    bool cullFace = false;
    bool scissorTest = false;
    bool stencilTest = false;
    bool primitiveRestart = false;
    bool hasSamplers = false;
    bool hasPrimitiveRestart = false;
};
