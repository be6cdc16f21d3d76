// CFont on a real context with a test atlas whose every cell is coloured by its character code:
// glyph positions (13-pixel advance), the cell each code samples, transparency, and the state
// left after Print.
#include "render/font.h"
#include "render/renderer.h"
#include "render_gl_fixture.h"

using namespace render_test;

namespace
{
// 256 x 256 RGBA atlas: in the cell of code k the left 8 columns are (k, 255 - k, 100, 255), the
// rest is transparent black. Rows bottom first: cell row 0 is at the top of the picture.
std::string TestAtlas()
{
    std::vector<std::uint8_t> px(256 * 256 * 4, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const int code = (15 - y / 16) * 16 + x / 16;
            if (x % 16 >= 8)
                continue;
            std::uint8_t* p = &px[(static_cast<size_t>(y) * 256 + x) * 4];
            p[0] = static_cast<std::uint8_t>(code);
            p[1] = static_cast<std::uint8_t>(255 - code);
            p[2] = 100;
            p[3] = 255;
        }
    return MakeTGA(256, 256, true, px);
}

class FontGL : public RenderGL
{
protected:
    void SetUp() override
    {
        RenderGL::SetUp();
        dir.WriteFile("textury/font.tga", TestAtlas());
        CRenderer::Instance().Init();
        CFont::Instance().Init();
        CRenderer::Instance().Clear();
    }
    // The glyph drawn with its lower-left corner at (x, y) is the one of this code.
    void ExpectGlyph(int x, int y, unsigned char code, const char* what)
    {
        const auto p = At(x + 4, y + 8);
        EXPECT_TRUE(Near(p[0], code) && Near(p[1], static_cast<std::uint8_t>(255 - code)) && Near(p[2], 100))
            << what << " at x " << x << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
            << " for code " << int(code);
        // The transparent right part of the cell shows the background.
        const auto gap = At(x + 11, y + 8);
        EXPECT_TRUE(Near(gap[0], 51) && Near(gap[1], 128) && Near(gap[2], 179))
            << what << " gap at x " << x + 11 << ": " << int(gap[0]) << "," << int(gap[1]) << ","
            << int(gap[2]);
    }
};
} // namespace

TEST_F(FontGL, GlyphsStandThirteenPixelsApartFromTheLowerLeftCorner)
{
    CFont::Instance().Print(0, 0, "FPS %f", 60.0);
    glFinish();
    const std::string text = "FPS 60.000000";
    ASSERT_EQ(text, CFont::GetText());
    for (size_t i = 0; i < text.size(); ++i)
        ExpectGlyph(13 * static_cast<int>(i), 0, static_cast<unsigned char>(text[i]), "FPS line");
    // Nothing beyond the 13th glyph, nothing above the line.
    const auto after = At(13 * 13 + 4, 8);
    EXPECT_TRUE(Near(after[0], 51) && Near(after[2], 179));
    const auto above = At(4, 20);
    EXPECT_TRUE(Near(above[0], 51) && Near(above[2], 179));
}

TEST_F(FontGL, CodesAddressTheirCellsIncludingTheLastOne)
{
    CFont::Instance().Print(100, 200, "A%c%c\t", 255, 16);
    glFinish();
    ExpectGlyph(100, 200, 'A', "A");
    ExpectGlyph(113, 200, 255, "code 255");
    ExpectGlyph(126, 200, 16, "code 16");
    ExpectGlyph(139, 200, '\t', "a tab is a glyph too");
}

TEST_F(FontGL, PrintRestoresDepthBlendingProjectionAndModelView)
{
    CRenderer& r = CRenderer::Instance();
    const mat4 perspective = r.GetProjection();
    r.GetModelView().Identity();
    CFont::Instance().Print(10, 10, "x");
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(r.GetProjection()[i], perspective[i]) << i;
        EXPECT_FLOAT_EQ(r.GetModelView()[i], mat4()[i]) << i;
    }
    const std::vector<float> uploaded =
        ReadBufferFloats(GL_UNIFORM_BUFFER, r.GetGlobalUniforms().GetBuffer().GetName(), 64, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(uploaded[i], perspective[i]) << i;
    GLint enabled = 1;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    EXPECT_TRUE(Logged("<#> Creating ShaderProgram 3 (Font.frag Font.vert) <>\n"));
}

TEST_F(FontGL, TextLongerThanTheBufferIsCutAndDrawnUpToTheCut)
{
    const std::string longText(400, 'W');
    CFont::Instance().Print(0, 300, "%s", longText.c_str());
    glFinish();
    EXPECT_EQ(std::string(CFont::GetText()).size(), CFont::kTextBufferSize - 1);
    ExpectGlyph(13 * 60, 300, 'W', "glyph 60 of the cut text");
}
