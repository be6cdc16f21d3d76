// CConfig: the lenient reader over its edge cases (missing file, partial keys, order, bad words), and
// Save/Load.
#include "core/config.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{
// One row holds a file's text and the settings expected after Reset and Load. A key the file does
// not set keeps its default: 800, 600, 32 and windowed.
struct Case
{
    const char* name;
    const char* file; // null: no config.ini
    bool loaded;
    int width, height, bpp;
    bool fullscreen;
};

// A word that fails as a value is tried again as a key: in "sirka vyska 300" the width stays 800
// and "vyska" then takes 300. The fullscreen rows show that 2 turns it on, while 0 and -1 leave it
// off.
const Case kCases[] = {
    {"missing file", nullptr, false, 800, 600, 32, false},
    {"canonical", "[Grafika]\nsirka 1024\nvyska 768\nbpp 16\nfullscreen 0\n", true, 1024, 768, 16, false},
    {"only vyska", "vyska 480", true, 800, 480, 32, false},
    {"any order", "bpp 16 vyska 480\n\n  sirka\t640", true, 640, 480, 16, false},
    {"fullscreen 2", "fullscreen 2", true, 800, 600, 32, true},
    {"fullscreen -1", "fullscreen -1", true, 800, 600, 32, false},
    {"fullscreen 0", "fullscreen 0", true, 800, 600, 32, false},
    {"capital key ignored", "Sirka 640", true, 800, 600, 32, false},
    {"trailing key without value", "vyska 480 sirka", true, 800, 480, 32, false},
    {"value not a number, read as next word", "sirka vyska 300", true, 800, 300, 32, false},
    {"repeated key, last wins", "sirka 10 sirka 20", true, 20, 600, 32, false},
    {"word longer than the buffer is skipped",
     "sirkaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa 5 vyska 400", true,
     800, 400, 32, false},
    {"empty file", "", true, 800, 600, 32, false},
};
} // namespace

TEST(Config, LoadTable)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A null pointer leaves the file out and Load must return false; an empty string writes an
        // empty file, which counts as loaded.
        if (c.file)
            dir.WriteFile("config.ini", c.file);
        CConfig& cfg = CConfig::Instance();
        // The settings live in one shared object and Load leaves unset keys alone, so without
        // Reset a row would inherit values from the row before.
        cfg.Reset();
        EXPECT_EQ(cfg.Load(), c.loaded);
        EXPECT_EQ(cfg.width, c.width);
        EXPECT_EQ(cfg.height, c.height);
        EXPECT_EQ(cfg.bpp, c.bpp);
        EXPECT_EQ(cfg.fullscreen, c.fullscreen);
        // The working directory is refreshed even when the file is missing.
        char cwd[512];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        EXPECT_STREQ(cfg.workingDir, cwd);
    }
}

TEST(Config, SaveWritesCanonicalFileAndLoadReadsItBack)
{
    TempDir dir;
    CConfig& cfg = CConfig::Instance();
    cfg.Reset();
    // All four values differ from the defaults, so after the second Reset they can only have come
    // back from the file.
    cfg.width = 1280;
    cfg.height = 720;
    cfg.bpp = 24;
    cfg.fullscreen = true;
    ASSERT_TRUE(cfg.Save());
    EXPECT_EQ(dir.ReadFile("config.ini"), "[Grafika]\nsirka 1280\nvyska 720\nbpp 24\nfullscreen 1\n");
    cfg.Reset();
    ASSERT_TRUE(cfg.Load());
    EXPECT_EQ(cfg.width, 1280);
    EXPECT_EQ(cfg.height, 720);
    EXPECT_EQ(cfg.bpp, 24);
    EXPECT_TRUE(cfg.fullscreen);
}

// Regression: sizes beyond the 16-bit fields wrapped (70000 became 4464, 40000 became -25536).
TEST(Config, RegressionSizesBeyondTheFieldSaturate)
{
    // 32767 still fits and 32768 is the first value to be clamped; the negative side does the same
    // around -32768. The twenty-digit number exceeds even 64 bits. Zero and -5 are in range and
    // pass through unchanged.
    const struct
    {
        const char* file;
        int width, height;
    } rows[] = {
        {"sirka 70000 vyska 40000", 32767, 32767},
        {"sirka 32767 vyska 32768", 32767, 32767},
        {"sirka -32768 vyska -32769", -32768, -32768},
        {"sirka -70000 vyska 99999999999999999999", -32768, 32767},
        {"sirka 0 vyska -5", 0, -5},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.file);
        TempDir dir;
        dir.WriteFile("config.ini", row.file);
        CConfig& cfg = CConfig::Instance();
        cfg.Reset();
        ASSERT_TRUE(cfg.Load());
        EXPECT_EQ(cfg.width, row.width);
        EXPECT_EQ(cfg.height, row.height);
    }
    // Puts the shared settings back to their defaults for whichever test runs next.
    CConfig::Instance().Reset();
}
