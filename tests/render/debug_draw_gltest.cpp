// XQADebugDraw on a real context: every slot reaches the renderer's line drawer (pixels read back),
// SetColor colours the line draws that follow (alpha 1) whichever program is in use, and a base-class
// drawer silences everything.
#include "render/debug_draw.h"
#include "render/renderer.h"
#include "render_gl_fixture.h"

using namespace render_test;

namespace
{
class DebugDrawGL : public RenderGL
{
protected:
    void SetUp() override
    {
        RenderGL::SetUp();
        CRenderer& r = CRenderer::Instance();
        r.Init();
        r.Begin2D();
        r.GetModelView().Identity();
        r.UploadModelView();
        r.Clear();
    }
    static bool Is(const std::array<std::uint8_t, 4>& p, int r, int g, int b)
    {
        return Near(p[0], static_cast<std::uint8_t>(r)) && Near(p[1], static_cast<std::uint8_t>(g)) &&
               Near(p[2], static_cast<std::uint8_t>(b));
    }
    static bool Background(const std::array<std::uint8_t, 4>& p) { return Is(p, 51, 128, 179); }

    // Every slot once: a point, two single lines and a batch of three.
    static void DrawAll(IXQADebugDraw& d)
    {
        d.DrawPoint(vec(20.5f, 20.5f, 0), 3);
        d.SetColor(1, 0, 0);
        d.DrawLine(vec(100.5f, 50.5f, 0), vec(300.5f, 50.5f, 0), 1);
        d.SetColor(0, 1, 0);
        d.DrawLine(100.5f, 80.5f, 0, 300.5f, 80.5f, 0, 1);
        d.DrawPoint(400.5f, 400.5f, 0, 5);
        d.BeginLines(1);
        d.SetColor(1, 1, 0);
        for (int i = 0; i < 3; ++i)
            d.AddLine(vec(500.5f + 10 * i, 100.5f, 0), vec(500.5f + 10 * i, 200.5f, 0));
        d.EndLines();
    }
};
} // namespace

TEST_F(DebugDrawGL, EverySlotDrawsThroughTheRenderer)
{
    CRenderer::Instance().GetDefaultProgram().Use(); // SetColor must not go to it
    DrawAll(g_XQADebugDraw);
    glFinish();
    EXPECT_TRUE(Is(At(200, 50), 255, 0, 0));
    EXPECT_TRUE(Is(At(200, 80), 0, 255, 0));
    EXPECT_TRUE(Is(At(400, 400), 0, 255, 0)) << "points take the colour last set";
    EXPECT_TRUE(Is(At(402, 402), 0, 255, 0)) << "5-pixel point";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Is(At(500 + 10 * i, 150), 255, 255, 0)) << i;
    EXPECT_TRUE(Background(At(505, 150)));

    // The colour went to the line program with alpha 1.
    CShaderProgram& line = CRenderer::Instance().GetLineProgram();
    float colour[4] = {};
    glGetUniformfv(line.GetProgram(), line.GetUniformLocation("color"), colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 1.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
}

TEST_F(DebugDrawGL, ABaseClassDrawerDrawsNothing)
{
    IXQADebugDraw silent;
    DrawAll(silent);
    glFinish();
    for (const auto& xy : {std::pair<int, int>{200, 50}, {200, 80}, {400, 400}, {500, 150}, {20, 20}})
        EXPECT_TRUE(Background(At(xy.first, xy.second))) << xy.first << "," << xy.second;
    EXPECT_EQ(CRenderer::Instance().GetCurrentProgram(), nullptr);
}
