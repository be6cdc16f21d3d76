// Renderer start-up, matrices and their uploads, the line and point drawer.
#include "render/renderer.h"

#include "core/config.h"
#include "core/log.h"

#include <algorithm>

namespace
{
CRenderer* g_liveRenderer = nullptr; // not owned: the instance while it is alive, for ForgetProgram

// Two vertices of three equal components each. The buffer never changes: AddLine moves the line by
// setting its end points as uniforms.
const float kPrimitiveVerts[6] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}; // weights 0 and 1
constexpr size_t kStackReserve = 32;                                   // no allocation in normal use
} // namespace

CRenderer& CRenderer::Instance()
{
    static CRenderer renderer;
    return renderer;
}

CRenderer::CRenderer() : globalUniforms(kGlobalBindingPoint, kGlobalUniformBytes)
{
    matrixStack.reserve(kStackReserve);
    g_liveRenderer = this;
}

CRenderer::~CRenderer()
{
    // Cleared before the members are destroyed, which happens after this body, so a ForgetProgram
    // call arriving from then on finds no renderer and touches nothing.
    g_liveRenderer = nullptr;
    currentProgram = nullptr;
    // GLEW's entry point is a function pointer that stays null until it is loaded, hence the
    // second test.
    if (vertexArray && glDeleteVertexArrays)
        glDeleteVertexArrays(1, &vertexArray);
}

void CRenderer::ForgetProgram(const CShaderProgram* program)
{
    // Only the addresses are compared, so the program may already be partly destroyed.
    if (g_liveRenderer && g_liveRenderer->currentProgram == program)
        g_liveRenderer->currentProgram = nullptr;
}

void CRenderer::Init()
{
    glClearColor(0.2f, 0.5f, 0.7f, 0.0f);
    glClearDepth(1.0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const CConfig& config = CConfig::Instance();
    // This also computes the projection, but its upload is skipped because uniformsAllocated is
    // still false.
    SetViewport(config.width, config.height);

    CLog& log = CLog::Instance();
    const auto text = [](GLenum name)
    {
        const GLubyte* s = glGetString(name);
        // glGetString returns null on an error, and a null pointer must not reach the %s of the
        // log.
        return s ? reinterpret_cast<const char*>(s) : "";
    };
    log.Print("----- OpenGL info -----");
    log.Info("Version: %s", text(GL_VERSION));
    log.Info("Renderer: %s", text(GL_RENDERER));
    log.Info("Vendor: %s", text(GL_VENDOR));
    log.Print("----- --------- -----");

    // A repeated Init keeps the existing name instead of leaking it.
    if (!vertexArray)
        glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);

    globalUniforms.Allocate(nullptr, GL_DYNAMIC_DRAW);
    globalUniforms.BindRange();
    // Set only once the buffer has storage, since from here on both upload methods write to it.
    uniformsAllocated = true;
    // The projection was set before the buffer had storage; write both matrices now.
    UploadModelView();
    UploadProjection();

    lineProgram.Create("SimpleLine.frag", "SimpleLine.vert");
    defaultProgram.Create("default.frag", "default.vert");

    // Made here and not in the constructor; the line and point methods take a non-null pointer as
    // the sign that they may draw.
    lineBuffer = std::make_unique<OGL_BUFFER>(GL_ARRAY_BUFFER);
    lineBuffer->SetData(sizeof kPrimitiveVerts, kPrimitiveVerts, GL_STATIC_DRAW);
}

void CRenderer::SetViewport(int width, int height)
{
    // A window is at least one pixel wide and high; glViewport refuses negative sizes.
    viewportWidth = std::max(width, 1);
    viewportHeight = std::max(height, 1);
    glViewport(0, 0, viewportWidth, viewportHeight);
    // The aspect has changed, so the projection is rebuilt. A call between Begin2D and End2D
    // therefore ends the pixel projection.
    End2D();
}

void CRenderer::Begin2D()
{
    // With an 800 x 600 viewport, x runs from 0 to 800 and y from 0 to 600. The model-view matrix
    // is left alone, so it still applies to what is drawn in 2D.
    projection.Identity();
    projection.Ortho(0.0f, static_cast<float>(viewportWidth), 0.0f, static_cast<float>(viewportHeight), -1.0f,
                     1.0f);
    UploadProjection();
}

void CRenderer::End2D()
{
    projection.Identity();
    projection.Perspective(fov, static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight),
                           kNearPlane, kFarPlane);
    UploadProjection();
}

void CRenderer::Clear()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CRenderer::Flush()
{
    glFlush();
}

void CRenderer::ActiveTexture(GLenum unit)
{
    glActiveTexture(unit);
}

void CRenderer::PushMatrix()
{
    // Saves a copy; the current matrix stays as it is, so further MultMatrix calls build on it.
    matrixStack.push_back(modelView);
}

void CRenderer::PopMatrix()
{
    if (matrixStack.empty())
        return;
    // Only the CPU copy is restored. Programs keep seeing the former matrix until UploadModelView
    // is called.
    modelView = matrixStack.back();
    matrixStack.pop_back();
}

void CRenderer::MultMatrix(const mat4& m)
{
    modelView = modelView * m;
}

void CRenderer::UploadModelView()
{
    if (uniformsAllocated)
        globalUniforms.Update(0, sizeof(mat4), modelView.m);
}

void CRenderer::UploadProjection()
{
    // The projection follows the model-view matrix, so its offset is the size of one mat4: 64 of
    // the buffer's 128 bytes.
    if (uniformsAllocated)
        globalUniforms.Update(sizeof(mat4), sizeof(mat4), projection.m);
}

void CRenderer::SetColor(float r, float g, float b, float a)
{
    if (!currentProgram)
        return;
    // On the line program (after a line draw, inside a batch) it is the colour of the lines that
    // follow: kept as the line colour, which every line draw puts back on the program.
    if (currentProgram == &lineProgram)
    {
        SetLineColor(r, g, b, a);
        return;
    }
    // The colour is not kept in the renderer, so it does not carry over to another program used
    // later.
    currentProgram->SetUniform4f("color", r, g, b, a);
}

void CRenderer::SetLineColor(float r, float g, float b, float a)
{
    lineColor[0] = r;
    lineColor[1] = g;
    lineColor[2] = b;
    lineColor[3] = a;
    // Outside a batch the colour is only stored, because another program may be in use; the next
    // BeginLines or DrawPoint applies it.
    if (linesOpen)
        UseLineColor();
}

void CRenderer::UseLineColor()
{
    lineProgram.SetUniform4f("color", lineColor[0], lineColor[1], lineColor[2], lineColor[3]);
}

// Before Init there is no line buffer: a draw would read client memory at address 0.
void CRenderer::BeginLines(float width)
{
    if (!lineBuffer)
        return;
    glLineWidth(width);
    // The program must be in use before its colour is set, and the buffer bound before the
    // position attribute is enabled, so that the attribute reads the line vertices.
    lineProgram.Use();
    UseLineColor();
    lineBuffer->Bind();
    CShaderProgram::EnablePosition();
    linesOpen = true;
}

void CRenderer::AddLine(float x1, float y1, float z1, float x2, float y2, float z2)
{
    if (!lineBuffer)
        return;
    lineProgram.SetUniform3f("line1point", x1, y1, z1);
    lineProgram.SetUniform3f("line2point", x2, y2, z2);
    // Each line is its own draw call, because its end points are uniforms that the next AddLine
    // overwrites.
    glDrawArrays(GL_LINES, 0, 2);
}

void CRenderer::EndLines()
{
    if (!lineBuffer)
        return;
    // From here SetLineColor only stores again. The line program itself stays in use.
    linesOpen = false;
    CShaderProgram::DisablePosition();
}

void CRenderer::DrawLine(float x1, float y1, float z1, float x2, float y2, float z2, float width)
{
    // This is a complete batch of its own, so calling it inside an open batch closes that batch
    // too.
    BeginLines(width);
    AddLine(x1, y1, z1, x2, y2, z2);
    EndLines();
}

void CRenderer::DrawPoint(float x, float y, float z, float size)
{
    if (!lineBuffer)
        return;
    glPointSize(size);
    lineProgram.Use();
    UseLineColor();
    lineBuffer->Bind();
    CShaderProgram::EnablePosition();
    lineProgram.SetUniform3f("line1point", x, y, z);
    // Draws just the first vertex, whose weights are 0, so only line1point is set. The position
    // array is switched off afterwards, so an open batch cannot go on after a point.
    glDrawArrays(GL_POINTS, 0, 1);
    CShaderProgram::DisablePosition();
}
