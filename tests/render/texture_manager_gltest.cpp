// CTextureManager on a real context: the default record, sharing by exact name with reference
// counts, the bad-type and not-found fallbacks, retries of failed names, Release and PrintTextures.
#include "render/texture_manager.h"
#include "render_gl_fixture.h"
#include "support/log_text.h"

using namespace render_test;

namespace
{
// Fixture for the texture cache tests. It fills textury with small pictures, two of them differing
// only in the case of their names, so each test starts from the same files and changes only what
// it needs.
class TextureManagerGL : public RenderGL
{
protected:
    void SetUp() override
    {
        // The override hides the base SetUp, so it has to be called here, before dir is written
        // to.
        RenderGL::SetUp();
        const std::vector<std::uint8_t> px(2 * 2 * 3, 77);
        dir.WriteFile("textury/checker.bmp", std::string()); // replaced below when a test needs it
        dir.WriteFile("textury/wood.tga", MakeTGA(2, 2, false, px));
        dir.WriteFile("textury/WOOD.TGA", MakeTGA(2, 2, false, px));
        // A valid picture beside textury, not in it. A request for "../outside.tga" that gets the
        // default is therefore refused for its path, not for a missing or broken file.
        dir.WriteFile("outside.tga", MakeTGA(2, 2, false, px));
    }
    // Reads record zero anew on each call and indexes without a check, so it must not be called
    // while the record list is empty, as it is right after Release. The record keeps ownership of
    // the returned pointer.
    static OGL_TEXTURE* Default() { return CTextureManager::Instance().GetRecords()[0].texture.get(); }
    size_t Count(const std::string& part) const { return CountOccurrences(Log(), part); }
};
} // namespace

TEST_F(TextureManagerGL, RecordZeroIsTheDefaultEvenWhenItsFileIsMissing)
{
    CTextureManager& m = CTextureManager::Instance();
    // The test has made no AddTexture call, so this one record was not created by a request.
    ASSERT_EQ(m.GetRecords().size(), 1u);
    EXPECT_EQ(m.GetRecords()[0].name, "checker.bmp");
    ASSERT_NE(Default(), nullptr);
    EXPECT_NE(Default()->GetName(), 0u) << "an empty texture object";
    EXPECT_TRUE(Logged("<!> Image textury\\checker.bmp not found. <>\n")); // the empty file above
}

TEST_F(TextureManagerGL, TheDefaultTextureHoldsCheckerBmp)
{
    // 2 x 1, 24 bits, one padded row: red, then green.
    const std::string bmp = std::string("BM\x3E\0\0\0\0\0\0\0\x36\0\0\0", 14) +
                            std::string("\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0", 16) +
                            std::string(24, '\0') + std::string("\0\0\xFF\0\xFF\0\0\0", 8);
    // Replaces the empty file from SetUp before the test first uses the manager. The string pieces
    // carry explicit lengths because they contain zero bytes: 14 + 16 + 24 = 54 bytes of headers
    // (0x36, the pixel offset), plus 8 of pixels, gives 62 (0x3E, the file size).
    dir.WriteFile("textury/checker.bmp", bmp);
    OGL_TEXTURE* t = nullptr;
    // Asking for the default by its own name must find record zero and not add a second record.
    CTextureManager::Instance().AddTexture("checker.bmp", t);
    ASSERT_EQ(t, Default());
    t->Bind(GL_TEXTURE0);
    std::uint8_t px[6] = {};
    // A row of two RGB pixels is 6 bytes. The default pack alignment of 4 would count it as 8,
    // while px has room for exactly 6.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
    // BMP stores blue first, so the file's 0, 0, 255 has to come back as 255, 0, 0.
    EXPECT_EQ(std::vector<std::uint8_t>(px, px + 6), (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0}));
    EXPECT_EQ(CTextureManager::Instance().GetRecords().size(), 1u);
    EXPECT_FALSE(Logged("<!>"));
}

TEST_F(TextureManagerGL, SameNameIsSharedAndCountedAndTheLastReleaseDeletesIt)
{
    CTextureManager& m = CTextureManager::Instance();
    OGL_TEXTURE* a = nullptr;
    OGL_TEXTURE* b = nullptr;
    EXPECT_TRUE(m.AddTexture("wood.tga", a));
    EXPECT_TRUE(m.AddTexture("wood.tga", b));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Default());
    ASSERT_EQ(m.GetRecords().size(), 2u);
    EXPECT_EQ(m.GetRecords()[1].name, "wood.tga");
    EXPECT_EQ(m.GetRecords()[1].references, 2);
    // The GL name is kept in a local because a and b dangle after the last release, and
    // glIsTexture needs only the number.
    const GLuint name = a->GetName();
    m.ReleaseTexture(a);
    EXPECT_EQ(m.GetRecords()[1].references, 1);
    EXPECT_TRUE(glIsTexture(name));
    m.ReleaseTexture(b);
    EXPECT_EQ(m.GetRecords()[1].texture, nullptr);
    EXPECT_EQ(m.GetRecords()[1].name, "wood.tga") << "the record stays under its name";
    EXPECT_FALSE(glIsTexture(name));

    // Asking again loads the file again into the same record.
    OGL_TEXTURE* again = nullptr;
    m.AddTexture("wood.tga", again);
    EXPECT_NE(again, Default());
    EXPECT_EQ(m.GetRecords().size(), 2u);
    // The count starts over at 1 in the reused record.
    EXPECT_EQ(m.GetRecords()[1].references, 1);
}

TEST_F(TextureManagerGL, NamesAreCaseSensitiveButExtensionsAreNot)
{
    CTextureManager& m = CTextureManager::Instance();
    OGL_TEXTURE* lower = nullptr;
    OGL_TEXTURE* upper = nullptr;
    m.AddTexture("wood.tga", lower);
    m.AddTexture("WOOD.TGA", upper);
    EXPECT_NE(lower, upper);
    EXPECT_NE(upper, Default());
    // The default plus one record for each spelling.
    EXPECT_EQ(m.GetRecords().size(), 3u);
}

// The cache's extension test reads the last dot and the image reader the first, so a valid picture
// named "wall.old.tga" passes the test ("tga"), has no reader ("old.tga") and gets the default
// texture with the two not-found lines, without being recorded.
TEST_F(TextureManagerGL, NameWithTwoDotsPassesTheExtensionTestButGetsTheDefaultTexture)
{
    const std::vector<std::uint8_t> px(2 * 2 * 3, 99);
    dir.WriteFile("textury/wall.old.tga", MakeTGA(2, 2, false, px));
    // 2 x 1, 24 bits, one padded row.
    dir.WriteFile("textury/valid.1.bmp", std::string("BM\x3E\0\0\0\0\0\0\0\x36\0\0\0", 14) +
                                             std::string("\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0", 16) +
                                             std::string(24, '\0') + std::string("\0\0\xFF\0\xFF\0\0\0", 8));
    CTextureManager& m = CTextureManager::Instance();
    for (const char* name : {"wall.old.tga", "valid.1.bmp"})
    {
        OGL_TEXTURE* t = nullptr;
        // AddTexture returns true even when it falls back, so only the pointer and the log tell a
        // failure from a success.
        EXPECT_TRUE(m.AddTexture(name, t));
        EXPECT_EQ(t, Default()) << name;
        EXPECT_TRUE(Logged(std::string("<!> Image textury\\") + name + " not found. <>\n")) << name;
        EXPECT_TRUE(Logged(std::string("<!> CTextureManager::AddTexture - textura ") + name +
                           " nenalezena, nastavi se default texture <>\n"))
            << name;
    }
    EXPECT_FALSE(Logged("spatny typ")) << "the cache's own test still reads the last dot";
    EXPECT_EQ(m.GetRecords().size(), 1u);
}

TEST_F(TextureManagerGL, BadTypesAndMissingFilesGetTheDefaultAndAreNeverRecorded)
{
    CTextureManager& m = CTextureManager::Instance();
    // The count is taken as a baseline, so the check below depends only on the requests made here.
    const int before = m.GetRecords()[0].references;
    for (const char* name : {"noext", "photo.png"})
    {
        OGL_TEXTURE* t = nullptr;
        EXPECT_TRUE(m.AddTexture(name, t));
        EXPECT_EQ(t, Default()) << name;
        EXPECT_TRUE(Logged(std::string("<!> CTextureManager::AddTexture - spatny typ textury ") + name +
                           ", nastavi se default texture <>\n"))
            << name;
    }
    // Two rounds over the same names show that a failure is not remembered: each round tries the
    // file again and logs again, hence the count of 2 per line below.
    for (int attempt = 0; attempt < 2; ++attempt)
        for (const char* name : {"a.b.dds", "missing.jpg", "../outside.tga"})
        {
            OGL_TEXTURE* t = nullptr;
            EXPECT_TRUE(m.AddTexture(name, t));
            EXPECT_EQ(t, Default()) << name;
        }
    for (const char* name : {"a.b.dds", "missing.jpg", "../outside.tga"})
    {
        EXPECT_EQ(Count(std::string("<!> Image textury\\") + name + " not found. <>\n"), 2u) << name;
        EXPECT_EQ(Count(std::string("<!> CTextureManager::AddTexture - textura ") + name +
                        " nenalezena, nastavi se default texture <>\n"),
                  2u)
            << name;
    }
    EXPECT_EQ(m.GetRecords().size(), 1u) << "failed names are not recorded";
    // Each fallback takes a reference on the default: 2 bad types + 2 rounds * 3 missing names =
    // 8.
    EXPECT_EQ(m.GetRecords()[0].references, before + 8);
    // The default texture is never given back.
    OGL_TEXTURE* const fallback = Default();
    m.ReleaseTexture(fallback);
    EXPECT_EQ(Default(), fallback);
    EXPECT_NE(fallback->GetName(), 0u);
    m.ReleaseTexture(nullptr);
    // A texture the manager never handed out. It lives on the stack, so ReleaseTexture must leave
    // it alone and not destroy it.
    OGL_TEXTURE stranger(2);
    m.ReleaseTexture(&stranger);
    EXPECT_EQ(m.GetRecords().size(), 1u);
}

TEST_F(TextureManagerGL, ReleaseDestroysEverythingAndPrintTexturesListsTheNames)
{
    CTextureManager& m = CTextureManager::Instance();
    OGL_TEXTURE* wood = nullptr;
    m.AddTexture("wood.tga", wood);
    m.PrintTextures();
    // The total includes the default, and the names follow in record order.
    EXPECT_TRUE(Logged("<#> Počet textur: 2 <>\n checker.bmp\n wood.tga\n"));
    // Both GL names are read before Release, which destroys the objects they are read from.
    const GLuint woodName = wood->GetName();
    const GLuint defaultName = Default()->GetName();
    m.Release();
    EXPECT_TRUE(m.GetRecords().empty());
    EXPECT_FALSE(glIsTexture(woodName));
    EXPECT_FALSE(glIsTexture(defaultName));
    EXPECT_TRUE(Logged("<#> CTextureManager::Release - textury smazany <>\n"));
    // wood dangles by now, so ReleaseTexture may compare the address but must not read through it.
    m.ReleaseTexture(wood); // a holder giving its reference back afterwards finds nothing
    // A request after Release still gets a usable default texture.
    OGL_TEXTURE* late = nullptr;
    // The bad type leads straight to the fallback, so with no records left this call has to create
    // record zero again before it can hand it out.
    m.AddTexture("photo.png", late);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late, Default());
}
