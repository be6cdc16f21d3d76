// Name checks for data-folder paths: what stays inside the folder and what does not.
#include "render/asset_path.h"

#include <gtest/gtest.h>

TEST(AssetPath, RelativeNamesInsideTheFolderPass)
{
    for (const char* name :
         {"wood.tga", "sub/wood.tga", "sub\\wood.tga", "..wood.tga", "wood..tga", "a/..b/c", "./wood.tga",
          "...", "ab:c.tga" /* a colon after two letters is no drive */})
        EXPECT_TRUE(IsContainedName(name)) << name;
}

TEST(AssetPath, AbsoluteNamesAndParentComponentsAreRefused)
{
    for (const char* name :
         {"", "/etc/passwd", "\\server\\share", "C:wood.tga", "c:\\wood.tga", "..", "../wood.tga",
          "..\\wood.tga", "sub/..", "sub/../wood.tga", "sub\\..\\..\\x", "a/b/../../../x"})
        EXPECT_FALSE(IsContainedName(name)) << name;
    EXPECT_FALSE(IsContainedName(nullptr));
}
