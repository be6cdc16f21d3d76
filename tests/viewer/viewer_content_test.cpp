// What the viewer finds on its command line: a folder's first model with the clips and morph file
// named after it, or a model with the clips given; one message for each kind of bad argument.
#include "support/temp_dir.h"
#include "viewer/viewer_content.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// The files hold only "x", so the search has to go by names and never by what a model or clip
// contains. b.xq2 is written before a.xq2 and a_walk before a_run, so the expected results show
// name order, not the order of creation.
TEST(ViewerContent, AFolderGivesItsFirstModelWithTheClipsAndMorphsNamedAfterIt)
{
    TempDir dir;
    // Relative paths go to the file system, to dir and to the function alike, so the test counts
    // on dir being the working directory.
    fs::create_directory("out");
    for (const char* name : {"out/b.xq2", "out/a.xq2", "out/a_walk.xqa", "out/a_run.xqa", "out/b_jump.xqa",
                             "out/a.xq2morph", "out/notes.txt"})
        dir.WriteFile(name, "x");
    VIEWER_CONTENT content;
    std::string error;
    ASSERT_TRUE(FindViewerContent({"--stills", "out"}, content, error)) << error;
    EXPECT_TRUE(content.stills);
    // The folder comes back absolute though "out" was given relative; model, clips and morph file
    // are names relative to it.
    EXPECT_EQ(content.folder, fs::absolute("out").string());
    EXPECT_EQ(content.model, "a.xq2");
    EXPECT_EQ(content.clips, (std::vector<std::string>{"a_run.xqa", "a_walk.xqa"}));
    EXPECT_EQ(content.morph, "a.xq2morph");
}

TEST(ViewerContent, AModelTakesTheClipsGivenInTheirOrder)
{
    TempDir dir;
    fs::create_directories("m");
    fs::create_directories("clips");
    for (const char* name : {"m/hero.xq2", "m/hero_idle.xqa", "clips/wave.xqa", "clips/bow.xqa"})
        dir.WriteFile(name, "x");
    VIEWER_CONTENT content;
    std::string error;
    ASSERT_TRUE(FindViewerContent({"m/hero.xq2", "clips/wave.xqa", "clips/bow.xqa"}, content, error))
        << error;
    EXPECT_FALSE(content.stills);
    EXPECT_EQ(content.model, "hero.xq2");
    // Given clips are rewritten relative to the model's folder: seen from m, clips/wave.xqa is
    // ../clips/wave.xqa. Sorting would put bow first, and hero_idle.xqa stays out because clips
    // were named.
    EXPECT_EQ(content.clips, (std::vector<std::string>{"../clips/wave.xqa", "../clips/bow.xqa"}));
    EXPECT_TRUE(content.morph.empty());

    VIEWER_CONTENT alone;
    ASSERT_TRUE(FindViewerContent({"m/hero.xq2"}, alone, error)) << error;
    EXPECT_EQ(alone.clips, (std::vector<std::string>{"hero_idle.xqa"})) << "none given: those named after it";
}

TEST(ViewerContent, BadArgumentsSayWhatIsWrong)
{
    TempDir dir;
    fs::create_directory("empty");
    dir.WriteFile("model.xq2", "x");
    // Messages are matched as substrings, so the text around them may vary. model.xq2 has to exist
    // for the last case to get as far as its clip.
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "usage: animview"},
        {{"--stills"}, "usage: animview"},
        {{"empty"}, "empty: no .xq2 model in this folder"},
        {{"missing.xq2"}, "missing.xq2: not a folder or an .xq2 model"},
        {{"model.xq2", "nowhere.xqa"}, "nowhere.xqa: clip file not found"},
    };
    for (const auto& c : cases)
    {
        VIEWER_CONTENT content;
        std::string error;
        EXPECT_FALSE(FindViewerContent(c.args, content, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ViewerContent, ClipsFollowTheImportersListThenTheirNamesAndLeaveOutOtherModels)
{
    TempDir dir;
    // Man_Walk_run.xqa also begins with "Man_", but Man_Walk.xq2 is there to claim it, so the
    // longer model name wins.
    for (const char* name : {"Man.xq2", "Man_walk.xqa", "Man_idle.xqa", "Man_extra.xqa", "Man_Walk.xq2",
                             "Man_Walk_run.xqa", "Man_gone.xqa"})
        dir.WriteFile(name, "x");
    // The source's order: walk, then idle; a listed file that is not there is passed over.
    dir.WriteFile("Man.clips", "Man_walk.xqa\nMan_jump.xqa\nMan_idle.xqa\n");
    dir.WriteFile("Man_Walk.clips", "Man_Walk_run.xqa\n");
    VIEWER_CONTENT man;
    std::string error;
    ASSERT_TRUE(FindViewerContent({"Man.xq2"}, man, error)) << error;
    // Walk and idle come from the list, jump is skipped, then the unlisted extra and gone follow
    // by name.
    EXPECT_EQ(man.clips,
              (std::vector<std::string>{"Man_walk.xqa", "Man_idle.xqa", "Man_extra.xqa", "Man_gone.xqa"}));
    VIEWER_CONTENT other;
    ASSERT_TRUE(FindViewerContent({"Man_Walk.xq2"}, other, error)) << error;
    EXPECT_EQ(other.clips, (std::vector<std::string>{"Man_Walk_run.xqa"}));
}
