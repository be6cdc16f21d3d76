// CRenderer: the process-wide GL state of all drawing - pipeline settings, projection and model-view
// with a stack, the "GlobalUni" buffer that hands them to every program, the program in use, the
// default program and a line/point drawer. Used by start-up, font, debug drawing, models, the scene.
#pragma once

#include "math/mat4.h"
#include "render/gpu_buffer.h"
#include "render/shader_program.h"
#include "render/uniform_buffer.h"

#include <memory>
#include <vector>

class CRenderer
{
public:
    static constexpr GLuint kGlobalBindingPoint = 0;
    static constexpr GLint kGlobalUniformBytes = 128; // model-view at byte 0, projection at byte 64
    static constexpr float kNearPlane = 0.1f;
    static constexpr float kFarPlane = 25000.0f;

    // Created on first call, which needs a current context with GLEW initialised.
    static CRenderer& Instance();
    ~CRenderer();
    CRenderer(const CRenderer&) = delete; // owns GL state
    CRenderer& operator=(const CRenderer&) = delete;

    // Once, after the context exists: GL state, projection, the OpenGL block in the log, the vertex
    // array object, "GlobalUni", the line and default programs, the line vertex buffer.
    void Init();
    // Viewport over the whole client area (pixels) and the perspective projection for its aspect.
    // Sizes below 1 pixel count as 1 (no GL error, no 0/0 aspect). Init uses the configured size;
    // the window calls it again with the size its client area really has.
    void SetViewport(int width, int height);
    // Pixel coordinates over the viewport's size, origin bottom-left; End2D restores the
    // perspective projection. Used around overlays (the font).
    void Begin2D();
    void End2D();
    // Clears colour and depth; once per frame before drawing.
    void Clear();
    // Hands the commands so far to the driver (glFlush) without waiting for them: a software
    // driver's rasterizer threads start drawing them while the frame goes on.
    void Flush();
    void ActiveTexture(GLenum unit);

    void PushMatrix();
    void PopMatrix(); // nothing on an empty stack
    mat4& GetModelView() { return modelView; }
    mat4& GetProjection() { return projection; }
    void MultMatrix(const mat4& m); // modelView = modelView * m; not uploaded
    void UploadModelView();         // into "GlobalUni" bytes 0-63
    void UploadProjection();        // into "GlobalUni" bytes 64-127

    CShaderProgram* GetCurrentProgram() const { return currentProgram; }
    // The "color" uniform of the program in use; nothing while none is. With the line program in
    // use (after a line draw, inside a batch) it is the line colour (SetLineColor), so it colours
    // the lines that follow.
    void SetColor(float r, float g, float b, float a);

    // The colour of the lines and points drawn from now on: each line draw (BeginLines, DrawLine,
    // DrawPoint) puts it on the line program itself, whatever program was in use when it was set;
    // inside a batch it colours the batch's next lines. SetColor while another program is in use
    // does not reach line draws.
    void SetLineColor(float r, float g, float b, float a);
    // Lines and points in the space of the uploaded matrices; width and size in pixels.
    void DrawLine(float x1, float y1, float z1, float x2, float y2, float z2, float width);
    void DrawPoint(float x, float y, float z, float size);
    // A batch: BeginLines, any number of AddLine, EndLines; no other program in between.
    void BeginLines(float width);
    void AddLine(float x1, float y1, float z1, float x2, float y2, float z2);
    void EndLines();

    CShaderProgram& GetDefaultProgram() { return defaultProgram; }
    CShaderProgram& GetLineProgram() { return lineProgram; }
    OGL_UNIFORM_BUFFER& GetGlobalUniforms() { return globalUniforms; }
    float GetFov() const { return fov; }
    int GetViewportWidth() const { return viewportWidth; } // pixels, as last set by SetViewport
    int GetViewportHeight() const { return viewportHeight; }
    size_t GetStackDepth() const { return matrixStack.size(); }

    // Clears the current-program pointer if it names the given program (a program being released).
    // Safe before the renderer exists and while it is destroyed.
    static void ForgetProgram(const CShaderProgram* program);

private:
    friend class CShaderProgram; // Use maintains currentProgram

    CRenderer();
    void UseLineColor(); // lineColor onto the line program, which must be in use

    mat4 projection;
    mat4 modelView;
    std::vector<mat4> matrixStack; // saved model-view matrices
    float fov = 60.0f;             // vertical field of view, degrees
    int viewportWidth = 1;         // pixels, as last set by SetViewport
    int viewportHeight = 1;
    std::unique_ptr<OGL_BUFFER> lineBuffer; // owned: the two line vertices; null until Init
    CShaderProgram lineProgram;             // "SimpleLine.frag", "SimpleLine.vert"
    bool linesOpen = false;                 // between BeginLines and EndLines
    // RGBA of the next line draws.
    float lineColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CShaderProgram* currentProgram = nullptr; // not owned: the bound program, set only by Use
    OGL_UNIFORM_BUFFER globalUniforms;        // "GlobalUni", binding point 0, 128 bytes
    CShaderProgram defaultProgram;            // "default.frag", "default.vert"
    GLuint vertexArray = 0;                   // the one vertex array object, bound for the whole run
    bool uniformsAllocated = false;           // uploads before Init's allocation would be GL errors
};
