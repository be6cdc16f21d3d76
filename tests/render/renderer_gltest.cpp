// CRenderer on a real context: the state Init leaves, the "GlobalUni" bytes read back, the matrix
// stack, Begin2D/End2D, and lines and points found in the read-back pixels.
#include "render/renderer.h"
#include "render_gl_fixture.h"
#include "support/tolerances.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <regex>

using namespace render_test;

namespace
{
bool IsColour(const std::array<std::uint8_t, 4>& p, int r, int g, int b)
{
    return Near(p[0], static_cast<std::uint8_t>(r)) && Near(p[1], static_cast<std::uint8_t>(g)) &&
           Near(p[2], static_cast<std::uint8_t>(b));
}
// The clear colour (0.2, 0.5, 0.7) as 8-bit channels.
bool IsBackground(const std::array<std::uint8_t, 4>& p)
{
    return IsColour(p, 51, 128, 179);
}

class RendererGL : public RenderGL
{
protected:
    void SetUp() override
    {
        RenderGL::SetUp();
        CRenderer::Instance().Init();
    }
    std::vector<float> GlobalUni(GLintptr offset, int count)
    {
        return ReadBufferFloats(GL_UNIFORM_BUFFER,
                                CRenderer::Instance().GetGlobalUniforms().GetBuffer().GetName(), offset,
                                count);
    }
    void ExpectMatrix(const std::vector<float>& got, const float* want, const char* what)
    {
        ASSERT_EQ(got.size(), 16u);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got[i], want[i], kFloatTolerance * (1.0f + std::fabs(want[i])))
                << what << " element " << i;
    }
    // The pixels of the line and point tests' drawing: a red line along y 300 from x 100 to 700, a
    // red point of 5 pixels at (50, 50), a green line 3 pixels wide along x 400 from y 100 to 200.
    void ExpectRedLineAndPointAndGreenLine() const
    {
        for (int x : {110, 300, 400, 690})
            EXPECT_TRUE(IsColour(At(x, 300), 255, 0, 0)) << "line at x " << x;
        EXPECT_TRUE(IsBackground(At(90, 300)));
        EXPECT_TRUE(IsBackground(At(300, 302)));
        EXPECT_TRUE(IsBackground(At(300, 298)));
        for (int dx = -2; dx <= 2; ++dx)
            EXPECT_TRUE(IsColour(At(50 + dx, 50 + dx), 255, 0, 0)) << "point, offset " << dx;
        EXPECT_TRUE(IsBackground(At(54, 50)));
        EXPECT_TRUE(IsColour(At(400, 150), 0, 255, 0));
        EXPECT_TRUE(IsColour(At(401, 150), 0, 255, 0)) << "3 pixels wide";
        EXPECT_TRUE(IsBackground(At(404, 150)));
    }
    // Pixel coordinates with the identity model-view, ready for line drawing.
    void PixelSpace()
    {
        CRenderer& r = CRenderer::Instance();
        r.Begin2D();
        r.GetModelView().Identity();
        r.UploadModelView();
        r.Clear();
    }
};

} // namespace

TEST_F(RendererGL, InitSetsTheSharedStateAndLogsTheOpenGLBlock)
{
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.2f);
    EXPECT_FLOAT_EQ(clear[1], 0.5f);
    EXPECT_FLOAT_EQ(clear[2], 0.7f);
    EXPECT_FLOAT_EQ(clear[3], 0.0f);
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_FLOAT_EQ(depth, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_NE(value, 0) << "one vertex array object stays bound";

    const OGL_UNIFORM_BUFFER& uniforms = CRenderer::Instance().GetGlobalUniforms();
    // start begins at -1 so that a query that writes nothing cannot pass as the expected 0.
    GLint bound = 0, start = -1, size = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_START, 0, &start);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_SIZE, 0, &size);
    EXPECT_EQ(static_cast<GLuint>(bound), uniforms.GetBuffer().GetName());
    EXPECT_EQ(start, 0);
    // Two mat4 of 64 bytes each: model-view, then projection.
    EXPECT_EQ(size, 128);
    // The size query works on the generic binding, not on indexed point 0, so the buffer is bound
    // there first.
    glBindBuffer(GL_UNIFORM_BUFFER, uniforms.GetBuffer().GetName());
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 128);

    // Line buffer: the two vertices (0, 0, 0) and (1, 1, 1).
    CRenderer& r = CRenderer::Instance();
    EXPECT_TRUE(r.GetLineProgram().IsLinked());
    EXPECT_TRUE(r.GetDefaultProgram().IsLinked());
    EXPECT_EQ(r.GetLineProgram().GetNumber(), 1);
    EXPECT_EQ(r.GetDefaultProgram().GetNumber(), 2);

    const std::string log = Log();
    // The driver's strings differ between machines, so any non-empty text on one line is accepted;
    // the order of the lines is fixed.
    EXPECT_TRUE(
        std::regex_search(log, std::regex("----- OpenGL info -----\n<#> Version: [^\n]+ <>\n<#> Renderer: "
                                          "[^\n]+ <>\n<#> Vendor: [^\n]+ <>\n----- --------- -----\n")))
        << log;
    const size_t line = log.find("<#> Creating ShaderProgram 1 (SimpleLine.frag SimpleLine.vert) <>");
    const size_t def = log.find("<#> Creating ShaderProgram 2 (default.frag default.vert) <>");
    // Both positions must be found before they are compared: npos is the largest size_t, so a
    // missing second message would still pass as "later".
    EXPECT_NE(line, std::string::npos);
    EXPECT_NE(def, std::string::npos);
    EXPECT_LT(line, def);
    EXPECT_EQ(log.find("<!>"), std::string::npos) << log;
}

TEST_F(RendererGL, GlobalUniHoldsModelViewAndThePerspectiveAfterInit)
{
    const std::vector<float> modelView = GlobalUni(0, 16);
    const std::vector<float> projection = GlobalUni(64, 16);
    const glm::mat4 identity(1.0f);
    ExpectMatrix(modelView, glm::value_ptr(identity), "model-view");
    const glm::mat4 p = glm::perspective(glm::radians(60.0f), 800.0f / 600.0f, 0.1f, 25000.0f);
    ExpectMatrix(projection, glm::value_ptr(p), "projection");
    // Fixed numbers as a check apart from glm: 1 / tan(30 degrees) = 1.732051 is element 5, and
    // element 0 is that divided by the aspect ratio 800 / 600, which gives 1.299038.
    EXPECT_NEAR(projection[0], 1.299038f, kFloatTolerance);
    EXPECT_NEAR(projection[5], 1.732051f, kFloatTolerance);

    // Changing a matrix alone changes nothing; the upload does.
    CRenderer& r = CRenderer::Instance();
    r.GetModelView().SetTranslation(1, 2, 3);
    // Byte 48 is the x translation, still 0 from the identity matrix that Init uploaded.
    EXPECT_FLOAT_EQ(GlobalUni(48, 3)[0], 0.0f);
    r.UploadModelView();
    const std::vector<float> t = GlobalUni(48, 3);
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_FLOAT_EQ(t[1], 2.0f);
    EXPECT_FLOAT_EQ(t[2], 3.0f);
}

TEST_F(RendererGL, Begin2DIsPixelSpaceAndEnd2DRestoresTheViewportProjection)
{
    CRenderer& r = CRenderer::Instance();
    r.SetViewport(kWidth, kHeight);
    // A copy, not a reference, so Begin2D cannot change the values that End2D is checked against.
    const mat4 perspective = r.GetProjection();
    r.Begin2D();
    // One unit is one pixel, with the origin in the lower left corner and y pointing up.
    const glm::mat4 o = glm::ortho(0.0f, 800.0f, 0.0f, 600.0f, -1.0f, 1.0f);
    ExpectMatrix(GlobalUni(64, 16), glm::value_ptr(o), "ortho uploaded");
    r.End2D();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(r.GetProjection()[i], perspective[i]) << i;
    // The loop above looks at the renderer's own matrix; this shows that End2D also uploaded it.
    ExpectMatrix(GlobalUni(64, 16), perspective.m, "perspective uploaded");

    // SetViewport follows the size it is given.
    r.SetViewport(400, 100);
    // The aspect ratio is now 400 / 100 = 4, so element 0 drops to 1.732051 / 4 = 0.433013.
    EXPECT_NEAR(GlobalUni(64, 1)[0], 1.732051f / 4.0f, kFloatTolerance);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 100);
}

TEST_F(RendererGL, ThreePushesAndFourPopsRestoreTheFirstSavedMatrix)
{
    CRenderer& r = CRenderer::Instance();
    // Each state is marked by its x translation, element 12, so one float tells which matrix came
    // back.
    r.GetModelView().Identity().SetTranslation(1, 0, 0);
    r.PushMatrix();
    r.GetModelView().SetTranslation(2, 0, 0);
    r.PushMatrix();
    r.GetModelView().SetTranslation(3, 0, 0);
    r.PushMatrix();
    r.GetModelView().SetTranslation(4, 0, 0);
    EXPECT_EQ(r.GetStackDepth(), 3u);
    // The first pop brings back 3, the last matrix saved; the 4 was never pushed and is lost.
    r.PopMatrix();
    EXPECT_FLOAT_EQ(r.GetModelView()[12], 3.0f);
    r.PopMatrix();
    r.PopMatrix();
    EXPECT_FLOAT_EQ(r.GetModelView()[12], 1.0f);
    r.PopMatrix(); // empty: no effect
    EXPECT_FLOAT_EQ(r.GetModelView()[12], 1.0f);
    EXPECT_EQ(r.GetStackDepth(), 0u);

    mat4 scale;
    scale.Scale(2, 3, 4);
    r.MultMatrix(scale);
    EXPECT_FLOAT_EQ(r.GetModelView()[0], 2.0f);
    // The order of the product shows here: model-view * scale keeps the translation at 1, while
    // scale * model-view would have made it 2.
    EXPECT_FLOAT_EQ(r.GetModelView()[12], 1.0f);
}

TEST_F(RendererGL, DrawLineAndDrawPointPaintTheirPixelsInTheColourSetAfterThem)
{
    CRenderer& r = CRenderer::Instance();
    PixelSpace();
    // No program in use yet: SetColor does nothing (and reports no error).
    r.SetColor(1, 1, 1, 1);
    r.DrawLine(0, 0, 0, 0, 0, 0, 1); // puts the line program in use
    EXPECT_EQ(r.GetCurrentProgram(), &r.GetLineProgram());
    r.SetColor(1, 0, 0, 1);
    r.DrawLine(100.5f, 300.5f, 0, 700.5f, 300.5f, 0, 1);
    r.DrawPoint(50.5f, 50.5f, 0, 5);
    r.SetColor(0, 1, 0, 1);
    r.DrawLine(400.5f, 100.5f, 0, 400.5f, 200.5f, 0, 3);
    glFinish();

    ExpectRedLineAndPointAndGreenLine();
}

// The line colour kept by SetLineColor (the debug drawer's colour) reaches the line draws whichever
// program is in use when it is set, and a colour set on another program does not.
TEST_F(RendererGL, DrawLineAndDrawPointPaintTheirPixelsInTheLineColourSetBeforeThem)
{
    CRenderer& r = CRenderer::Instance();
    PixelSpace();
    // No program in use yet: SetColor does nothing (and reports no error).
    r.SetColor(1, 1, 1, 1);
    r.SetLineColor(1, 0, 0, 1);
    r.GetDefaultProgram().Use(); // whichever program is in use, the line draws take the line colour
    r.DrawLine(100.5f, 300.5f, 0, 700.5f, 300.5f, 0, 1);
    EXPECT_EQ(r.GetCurrentProgram(), &r.GetLineProgram());
    r.DrawPoint(50.5f, 50.5f, 0, 5);
    r.SetColor(0, 0, 1, 1); // with the line program in use: the line colour, replaced at once below
    r.SetLineColor(0, 1, 0, 1);
    r.GetDefaultProgram().Use();
    r.DrawLine(400.5f, 100.5f, 0, 400.5f, 200.5f, 0, 3);
    glFinish();

    ExpectRedLineAndPointAndGreenLine();
}

namespace
{
// Counts the calls of the set-up entry points that a line batch makes, by putting counting
// functions into GLEW's entry-point table for the object's lifetime; each forwards to the driver.
class SetUpCallCounter
{
public:
    // GLEW's table holds plain function pointers, so the lambdas capture nothing and reach their
    // state through the static Counts() and Saved(). Only one counter may live at a time: a second
    // would save the counting functions as the driver's, and each would then call itself without
    // end.
    SetUpCallCounter()
    {
        // The counts outlive the object, so each new counter has to start them from zero.
        Counts() = {};
        // Must come before the table is changed, or the originals are lost.
        Saved() = {__glewUseProgram, __glewBindBuffer, __glewEnableVertexAttribArray, __glewUniform3f};
        __glewUseProgram = [](GLuint p) { ++Counts().useProgram, Saved().useProgram(p); };
        __glewBindBuffer = [](GLenum t, GLuint b) { ++Counts().bindBuffer, Saved().bindBuffer(t, b); };
        __glewEnableVertexAttribArray = [](GLuint i) { ++Counts().enableArray, Saved().enableArray(i); };
        __glewUniform3f = [](GLint l, GLfloat x, GLfloat y, GLfloat z)
        { ++Counts().uniform3f, Saved().uniform3f(l, x, y, z); };
    }
    // Runs also when a test ends early, so no later test finds the counting functions in the
    // table.
    ~SetUpCallCounter()
    {
        __glewUseProgram = Saved().useProgram;
        __glewBindBuffer = Saved().bindBuffer;
        __glewEnableVertexAttribArray = Saved().enableArray;
        __glewUniform3f = Saved().uniform3f;
    }
    SetUpCallCounter(const SetUpCallCounter&) = delete; // restores the table once
    SetUpCallCounter& operator=(const SetUpCallCounter&) = delete;

    struct COUNTS
    {
        int useProgram = 0, bindBuffer = 0, enableArray = 0, uniform3f = 0;
    };
    static COUNTS& Counts()
    {
        static COUNTS counts;
        return counts;
    }

private:
    struct ENTRY_POINTS
    {
        PFNGLUSEPROGRAMPROC useProgram;
        PFNGLBINDBUFFERPROC bindBuffer;
        PFNGLENABLEVERTEXATTRIBARRAYPROC enableArray;
        PFNGLUNIFORM3FPROC uniform3f;
    };
    static ENTRY_POINTS& Saved()
    {
        static ENTRY_POINTS saved{};
        return saved;
    }
};
} // namespace

TEST_F(RendererGL, BatchedLinesShareOneSetUp)
{
    CRenderer& r = CRenderer::Instance();
    PixelSpace();
    r.GetDefaultProgram().Use(); // so the batch has to bind the line program itself
    // Declared outside the block, because the counter has to be gone before the checks below use
    // GL themselves.
    SetUpCallCounter::COUNTS counts;
    {
        SetUpCallCounter counter;
        r.BeginLines(1);
        // Comes after BeginLines, which puts the line program in use; before it, the colour would
        // go to the default program.
        r.SetColor(0, 0, 1, 1);
        // The lines stand 5 pixels apart, at x 10.5 up to 505.5, so the column two to the right of
        // each one stays background.
        for (int i = 0; i < 100; ++i)
            r.AddLine(10.5f + 5 * i, 400.5f, 0, 10.5f + 5 * i, 450.5f, 0);
        r.EndLines();
        counts = SetUpCallCounter::Counts();
    }
    glFinish();
    EXPECT_EQ(counts.useProgram, 1) << "one program bind for the whole batch";
    EXPECT_EQ(counts.bindBuffer, 1) << "one vertex-buffer bind for the whole batch";
    EXPECT_EQ(counts.enableArray, 1) << "one attribute set-up for the whole batch";
    // 100 lines with two end points each; any other glUniform3f call in the batch would push the
    // count past 200.
    EXPECT_EQ(counts.uniform3f, 200) << "each line sets only its two end points";
    EXPECT_EQ(r.GetCurrentProgram(), &r.GetLineProgram());
    // enabled starts at 1, the opposite of what is expected, so a query that writes nothing fails.
    GLint program = 0, buffer = 0, enabled = 1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(static_cast<GLuint>(program), r.GetLineProgram().GetProgram());
    EXPECT_NE(buffer, 0);
    EXPECT_EQ(enabled, 0) << "EndLines disables attribute 0";
    for (int i : {0, 1, 50, 99})
    {
        EXPECT_TRUE(IsColour(At(10 + 5 * i, 425), 0, 0, 255)) << i;
        EXPECT_TRUE(IsBackground(At(12 + 5 * i, 425))) << i;
    }

    // The same lines one by one set everything up for each of them: the counts above are the
    // batch's saving, not the counter missing calls.
    r.GetDefaultProgram().Use();
    // This counter starts again from zero and lives to the end of the test.
    SetUpCallCounter counter;
    for (int i = 0; i < 3; ++i)
        r.DrawLine(10.5f, 300.5f + i, 0, 20.5f, 300.5f + i, 0, 1);
    // Program binds are not compared: after the first line the line program is already current,
    // and Use skips a redundant bind.
    EXPECT_EQ(SetUpCallCounter::Counts().bindBuffer, 3);
    EXPECT_EQ(SetUpCallCounter::Counts().enableArray, 3);
}

TEST_F(RendererGL, LinesFollowTheUploadedModelView)
{
    CRenderer& r = CRenderer::Instance();
    PixelSpace();
    r.GetModelView().SetTranslation(0, 100, 0);
    r.UploadModelView();
    // Has to precede SetColor, which does nothing while no program is in use.
    r.GetLineProgram().Use();
    r.SetColor(1, 1, 0, 1);
    r.DrawLine(200.5f, 10.5f, 0, 600.5f, 10.5f, 0, 1);
    glFinish();
    // The line is drawn at y 10.5 and moved up by 100, so it lands in row 110; row 10 must stay
    // empty.
    EXPECT_TRUE(IsColour(At(400, 110), 255, 255, 0));
    EXPECT_TRUE(IsBackground(At(400, 10)));
}

// Lines asked for before Init (no line buffer yet) are skipped instead of reading client memory.
TEST_F(RenderGL, LinesBeforeInitDrawNothing)
{
    // Built on the base fixture because RendererGL would already have called Init.
    CRenderer& r = CRenderer::Instance();
    r.DrawLine(0, 0, 0, 1, 1, 1, 1);
    r.DrawPoint(0, 0, 0, 1);
    r.BeginLines(1);
    r.AddLine(0, 0, 0, 1, 1, 1);
    r.EndLines();
    // A null pointer shows that none of these calls got as far as putting the line program in use.
    EXPECT_EQ(r.GetCurrentProgram(), nullptr);
}
