// The texture manager's extension test (the last '.' decides, case-insensitively).
#include "render/texture_manager.h"

#include <gtest/gtest.h>

// Checks IsTextureExtension alone, with no files and no GL context: "wood.tga.old" fails on its
// last part, a bare ".tga" passes, and null or empty names are refused.
TEST(TextureExtension, LastDotDecidesCaseInsensitively)
{
    for (const char* name : {"wood.tga", "WOOD.TGA", "a.b.dds", "photo.Jpg", "x.bmp", "dir.d/x.BmP", ".tga"})
        EXPECT_TRUE(IsTextureExtension(name)) << name;
    for (const char* name : {"noext", "photo.png", "wood.tga.old", "x.jpeg", "x.", "x.tg", "", "tga"})
        EXPECT_FALSE(IsTextureExtension(name)) << name;
    EXPECT_FALSE(IsTextureExtension(nullptr));
}
