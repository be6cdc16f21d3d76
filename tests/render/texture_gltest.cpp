// OGL_TEXTURE on a real context: pixels uploaded row for row (odd widths unsheared), formats with
// and without alpha, the seven filtering modes and their mipmaps.
#include "render/texture.h"
#include "render_gl_fixture.h"

using namespace render_test;

namespace
{
using TextureGL = RenderGL;

// Reads whatever is bound to GL_TEXTURE_2D on the active unit, so the wanted texture must still be
// bound, as Load leaves it. A format other than GL_RGBA is counted as 3 bytes per pixel.
std::vector<std::uint8_t> Level0(GLenum format, int w, int h)
{
    std::vector<std::uint8_t> p(static_cast<size_t>(w) * h * (format == GL_RGBA ? 4 : 3));
    // Rows are packed tightly to fit the vector. With the default alignment of 4, a 3-pixel RGB
    // row would take 12 bytes instead of 9, and the read would run past the 18 bytes of a 3 x 2
    // image.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, p.data());
    return p;
}
} // namespace

TEST_F(TextureGL, OddWidthRGBRowsUploadUnsheared)
{
    // 3 x 2 RGB: 9 bytes per row, which the default 4-byte unpack alignment would shear.
    const std::vector<std::uint8_t> px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    dir.WriteFile("textury/odd.tga", MakeTGA(3, 2, false, px));
    OGL_TEXTURE texture(2);
    // Load gets the bare file name and looks in the textury folder, where the line above put the
    // image.
    ASSERT_TRUE(texture.Load("odd.tga"));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture.GetName()) << "the texture stays bound";
    // The comparison is with the very bytes given to MakeTGA, so swapped channels or flipped rows
    // would fail here as well as a shear.
    EXPECT_EQ(Level0(GL_RGB, 3, 2), px);
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGB8);
}

TEST_F(TextureGL, AlphaImagesUploadAsRGBA)
{
    const std::vector<std::uint8_t> px = {10, 20, 30, 40, 50, 60, 70, 80};
    dir.WriteFile("textury/a.tga", MakeTGA(2, 1, true, px));
    OGL_TEXTURE texture(0);
    ASSERT_TRUE(texture.Load("a.tga"));
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGBA8);
    EXPECT_EQ(Level0(GL_RGBA, 2, 1), px);
}

TEST_F(TextureGL, ASecondLoadReplacesTheImageAndItsFormat)
{
    const std::vector<std::uint8_t> first = {10, 20, 30, 40, 50, 60, 70, 80};
    std::vector<std::uint8_t> second(4 * 4 * 3);
    // The product wraps at 256 (i = 37 gives 259, stored as 3), but 7 is odd, so all 48 bytes
    // differ and a misplaced texel shows.
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<std::uint8_t>(i * 7);
    dir.WriteFile("textury/first.tga", MakeTGA(2, 1, true, first));
    dir.WriteFile("textury/second.tga", MakeTGA(4, 4, false, second));
    OGL_TEXTURE texture(2);
    // The first image differs from the second in size and in alpha, so anything left over from it
    // would show up in the queries below.
    ASSERT_TRUE(texture.Load("first.tga"));
    ASSERT_TRUE(texture.Load("second.tga"));
    GLint bound = 0, format = 0, width = 0, level2 = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture.GetName());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    // Level 2 tells the two chains apart: 2 x 1 ends at level 1, while 4 x 4 goes 4, 2, 1.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &level2);
    EXPECT_EQ(format, GL_RGB8);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(level2, 1) << "the new image's whole chain";
    EXPECT_EQ(Level0(GL_RGB, 4, 4), second);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureGL, ModesSetTheirFiltersAndMipmaps)
{
    // 4 x 4 RGB takes 48 bytes. One flat value is enough, because only parameters and level sizes
    // are read back.
    dir.WriteFile("textury/m.tga", MakeTGA(4, 4, false, std::vector<std::uint8_t>(48, 99)));
    // From mode 3 on the filters stay the same and only the anisotropy doubles: 2, 4, 8, 16.
    const struct
    {
        int mode;
        GLint mag, min;
        float anisotropy; // 0: left at the default
    } rows[] = {
        {0, GL_NEAREST, GL_NEAREST, 0},
        {1, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, 0},
        {2, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 0},
        {3, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 2},
        {4, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 4},
        {5, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 8},
        {6, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 16},
    };
    // Without the extension the query enum is not valid, so the limit is asked for only when GLEW
    // reports it.
    float maxAnisotropy = 1.0f;
    if (GLEW_EXT_texture_filter_anisotropic)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    for (const auto& r : rows)
    {
        // A fresh object for each mode keeps the parameters of one row from leaking into the next.
        // The queries below read it through the binding that Load leaves.
        OGL_TEXTURE texture(r.mode);
        ASSERT_TRUE(texture.Load("m.tga")) << r.mode;
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
        EXPECT_EQ(v, r.mag) << r.mode;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
        EXPECT_EQ(v, r.min) << r.mode;
        GLint level1 = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
        // A level that was never specified reports width 0, which is how mode 0 shows that it has
        // no mipmaps; the other modes halve 4 to 2.
        EXPECT_EQ(level1, r.mode == 0 ? 0 : 2) << "mipmaps of mode " << r.mode;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
        EXPECT_EQ(v, GL_REPEAT);
        if (GLEW_EXT_texture_filter_anisotropic)
        {
            float a = 0;
            glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &a);
            // The request is capped by the driver: with a limit of 8, mode 6 asks for 16 and reads
            // back 8. Rows with 0 expect the GL default of 1.
            EXPECT_FLOAT_EQ(a, r.anisotropy > 0 ? std::min(r.anisotropy, maxAnisotropy) : 1.0f) << r.mode;
        }
    }
}

TEST_F(TextureGL, FailedLoadLeavesAnEmptyTextureAndBindSelectsTheUnit)
{
    OGL_TEXTURE texture(2);
    EXPECT_FALSE(texture.Load("missing.tga"));
    EXPECT_TRUE(Logged("<!> Image textury\\missing.tga not found. <>\n"));
    // The object keeps its GL name after the failed load, so binding it still works and also makes
    // unit 1 the active one.
    texture.Bind(GL_TEXTURE1);
    GLint unit = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(unit, GL_TEXTURE1);
    EXPECT_EQ(static_cast<GLuint>(bound), texture.GetName());
    // Starts at -1 so that the 0 expected below can only come from the query.
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0);
    // Back to unit 0, so that the calls below and later tests do not work on unit 1.
    glActiveTexture(GL_TEXTURE0);
    // These two calls only have to get through on a texture without an image; nothing reads their
    // effect back.
    texture.SetMode(0);
    texture.SetParameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    // Saved first, because GetName gives 0 once the texture is deleted.
    const GLuint name = texture.GetName();
    texture.DeleteTexture();
    EXPECT_EQ(texture.GetName(), 0u);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureGL, UploadedMipmapsAreTheLevelsTheDriverGenerates)
{
    // Power-of-two images with and without alpha: every level the sampler reads from the uploaded
    // chain equals what the driver's glGenerateMipmap makes from the same level 0.
    const struct
    {
        int w, h;
        bool alpha;
    } cases[] = {{16, 16, false}, {32, 8, true}, {4, 64, false}};
    // The unequal sides test the part of the chain where one side has already reached 1: 32 x 8
    // goes 16 x 4, 8 x 2, 4 x 1, 2 x 1, 1 x 1.
    for (const auto& c : cases)
    {
        const int channels = c.alpha ? 4 : 3;
        std::vector<std::uint8_t> px(static_cast<size_t>(c.w) * c.h * channels);
        // A fixed seed gives the same noise on every run, so a mismatch can be repeated. Unsigned
        // overflow wraps by definition, and the top byte is taken because the low bits of such a
        // generator repeat after short periods.
        unsigned seed = 12345u;
        for (std::uint8_t& v : px)
        {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<std::uint8_t>(seed >> 24);
        }
        dir.WriteFile("textury/p.tga", MakeTGA(c.w, c.h, c.alpha, px));
        OGL_TEXTURE texture(2);
        ASSERT_TRUE(texture.Load("p.tga"));
        const GLenum format = c.alpha ? GL_RGBA : GL_RGB;
        // The reference starts from level 0 as read back from the uploaded texture, so a
        // difference further down can come only from the making of the mipmaps.
        const std::vector<std::uint8_t> base = Level0(format, c.w, c.h);
        GLuint reference = 0;
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, reference);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, c.alpha ? GL_RGBA8 : GL_RGB8, c.w, c.h, 0, format, GL_UNSIGNED_BYTE,
                     base.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        // Runs until both sides are 1, with the shorter side held at 1: 4 x 64 gives 2 x 32, 1 x
        // 16 and on to 1 x 1 at level 6.
        for (int level = 1, w = c.w, h = c.h; w > 1 || h > 1; ++level)
        {
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            std::vector<std::uint8_t> ours(static_cast<size_t>(w) * h * channels), theirs(ours.size());
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // glGetTexImage reads the bound texture, so each level needs both bindings in turn.
            glBindTexture(GL_TEXTURE_2D, texture.GetName());
            glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, ours.data());
            glBindTexture(GL_TEXTURE_2D, reference);
            glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, theirs.data());
            EXPECT_EQ(ours, theirs) << c.w << "x" << c.h << " level " << level;
        }
        glDeleteTextures(1, &reference);
    }
}
