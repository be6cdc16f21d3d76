// The engine files the viewer brings into the model's folder: copied where missing or different,
// left alone where the same bytes are there, and a folder that cannot be written named.
#include "support/temp_dir.h"
#include "viewer/engine_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// A run folder as the build prepares it: two shaders (one in a subfolder) and the two textures.
void MakeRun(const TempDir& dir)
{
    fs::create_directories("run/shaders/inc");
    fs::create_directories("run/textury");
    dir.WriteFile("run/shaders/a.vert", "vertex");
    dir.WriteFile("run/shaders/inc/common.glsl", "common");
    dir.WriteFile("run/textury/checker.bmp", "checker");
    dir.WriteFile("run/textury/font.tga", "font");
}
} // namespace

TEST(EngineFiles, MissingOrDifferentFilesAreCopiedAndSameOnesLeftAlone)
{
    TempDir dir;
    MakeRun(dir);
    fs::create_directories("model");
    std::string error;
    ASSERT_TRUE(BringEngineFiles("run", "model", error)) << error;
    EXPECT_EQ(dir.ReadFile("model/shaders/inc/common.glsl"), "common");
    EXPECT_EQ(dir.ReadFile("model/textury/font.tga"), "font");

    // Same bytes: not written again (the old time stays); other bytes: replaced.
    const auto old_time = fs::last_write_time("model/shaders/a.vert") - std::chrono::hours(24 * 365);
    fs::last_write_time("model/shaders/a.vert", old_time);
    fs::last_write_time("model/textury/checker.bmp", old_time);
    dir.WriteFile("model/textury/font.tga", "older font");
    fs::last_write_time("model/textury/font.tga", old_time);
    ASSERT_TRUE(BringEngineFiles("run", "model", error)) << error;
    EXPECT_EQ(fs::last_write_time("model/shaders/a.vert"), old_time);
    EXPECT_EQ(fs::last_write_time("model/textury/checker.bmp"), old_time);
    EXPECT_EQ(dir.ReadFile("model/textury/font.tga"), "font");
    EXPECT_NE(fs::last_write_time("model/textury/font.tga"), old_time);
}

TEST(EngineFiles, EachFailureNamesWhatIsWrong)
{
    TempDir dir;
    MakeRun(dir);
    std::string error;

    // The model's folder cannot hold a textury folder: a file of that name is in the way.
    fs::create_directories("model");
    dir.WriteFile("model/textury", "a file");
    EXPECT_FALSE(BringEngineFiles("run", "model", error));
    EXPECT_NE(error.find("cannot write the engine files into model/textury ("), std::string::npos) << error;

    fs::remove("run/textury/font.tga");
    EXPECT_FALSE(BringEngineFiles("run", "other", error));
    EXPECT_EQ(error, "font.tga missing in run/textury");

    fs::remove_all("run/shaders");
    EXPECT_FALSE(BringEngineFiles("run", "other", error));
    EXPECT_EQ(error.rfind("no shaders in run/shaders", 0), 0u) << error;
}
