// The whole demo as a user runs it: the real program in a copy of the generated run folder, on its own
// Xvfb, driven with keys and the mouse through XTEST. The log's order from Start to End banner, the
// view reacting to F2, W/A/S/D, R and the mouse, every data file missing in turn, and a long run
// under the sanitizers (their options are inherited from the test's environment).
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const char* kProgram = ANIM_BIN_DIR "/animdemo";
const char* kTitle = "OpenGL 3.3";
const double kStartSeconds = 90; // a sanitizer build on a software renderer loads slowly
const double kEndSeconds = 60;
// The client area of the run folder's config.ini, at screen position (100, 100).
const int kWidth = 800;
const int kHeight = 600;

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The data files of the run folder (relative paths), settings excluded.
std::vector<std::string> RunFolderFiles()
{
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path run(ANIM_RUN_DIR);
    for (fs::recursive_directory_iterator it(run, ec), end; !ec && it != end; it.increment(ec))
    {
        if (!it->is_regular_file())
            continue;
        const std::string rel = fs::relative(it->path(), run).generic_string();
        if (rel == "config.ini" || rel == "log.txt" || rel.rfind("screenshots/", 0) == 0 ||
            rel.rfind("SHADER_ERRORS/", 0) == 0)
            continue;
        files.push_back(rel);
    }
    std::sort(files.begin(), files.end());
    return files;
}

class DemoProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
        ASSERT_TRUE(fs::exists(fs::path(ANIM_RUN_DIR) / "config.ini")) << "no run folder at " << ANIM_RUN_DIR;
        for (const std::string& rel : RunFolderFiles())
        {
            const fs::path to = fs::path(dir.Path()) / rel;
            fs::create_directories(to.parent_path());
            fs::copy_file(fs::path(ANIM_RUN_DIR) / rel, to);
        }
        fs::copy_file(fs::path(ANIM_RUN_DIR) / "config.ini", fs::path(dir.Path()) / "config.ini");
    }

    void Start()
    {
        ASSERT_TRUE(program.Start(kProgram, {}, dir.Path(), {{"DISPLAY", x.Display()}}));
        window = x.FindWindow(kTitle, kStartSeconds);
        ASSERT_NE(window, 0u) << "no window; stderr:\n" << program.Stderr();
    }

    // Escape held until the program ends (a tap drained between two frames is never seen).
    int Stop()
    {
        x.KeyDown("Escape");
        const int status = program.Wait(kEndSeconds);
        x.KeyUp("Escape");
        return status;
    }

    // A key held long enough for several frames to see it.
    void Tap(const std::string& key, double seconds = 0.3)
    {
        x.KeyDown(key);
        Sleep(seconds);
        x.KeyUp(key);
    }

    // The client area's pixels, RGB, top row first.
    std::vector<std::uint8_t> Shot()
    {
        const std::string file = dir.Path() + "/shot.rgb";
        x.Command("import -window root -crop " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                  "+100+100 +repage -depth 8 rgb:" + file);
        const std::string bytes = dir.ReadFile("shot.rgb");
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }

    // Share of the pixels that changed visibly between two shots (0 to 1).
    static double Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        const size_t n = static_cast<size_t>(kWidth) * kHeight;
        if (a.size() != n * 3 || b.size() != n * 3)
            return -1.0;
        size_t changed = 0;
        for (size_t i = 0; i < n * 3; i += 3)
            if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 48)
                ++changed;
        return static_cast<double>(changed) / static_cast<double>(n);
    }

    std::string Log() const { return dir.ReadFile("log.txt"); }

    void ExpectCleanEnd(int status)
    {
        EXPECT_EQ(status, 0) << "stderr:\n" << program.Stderr();
        const std::string err = program.Stderr();
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: LeakSanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        const std::string log = Log();
        const size_t end = log.rfind("\n===============End ");
        EXPECT_NE(end, std::string::npos) << "no End banner";
        EXPECT_LT(log.rfind("Destroying Controller - path2_camera"), end)
            << "the scene goes before the End banner";
    }

    XvfbServer x;
    TempDir dir;
    ChildProcess program;
    unsigned long window = 0;
};
} // namespace

TEST_F(DemoProgram, LogRunsFromStartBannerThroughLoadingAndTeardownToEndBanner)
{
    Start();
    Sleep(2.0);
    EXPECT_TRUE(program.Running());
    ExpectCleanEnd(Stop());

    // Each expected line must come after the one before it.
    const std::vector<std::string> expected = {
        "===============Start ",
        "----- OpenGL info -----",
        "<#> Creating ShaderProgram 1 (SimpleLine.frag SimpleLine.vert) <>",
        "<#> Creating ShaderProgram 2 (default.frag default.vert) <>",
        "<#> Creating ShaderProgram 3 (Font.frag Font.vert) <>",
        "<#> Creating ShaderProgram 4 (skinned.frag skinned.vert) <>",
        "<#> Creating ShaderProgram 5 (morph.frag morph.vert) <>",
        "<#> Creating ShaderProgram 6 (color_model.frag color_model.vert) <>",
        "<#> Adding model scena.xq2 ... <>",
        "<#> Adding model mocap2.xq2 ... <>",
        "<#> Loading animation walk.xqa. <>",
        "<#> Loading animation run.xqa. <>",
        "<#> Loading animation idle1.xqa. <>",
        "<#> Loading animation hello.xqa. <>",
        "<#> Adding model morph1.xq2 ... <>",
        "<#> Adding morph target file targets.xq2morph ... <>",
        "<#> Creating Controller - action1 (CControllerTrigger) <>",
        "<#> Creating Controller - action2 (CControllerTrigger) <>",
        "<#> Creating Controller - path1_skinned (CControllerLinearPath) <>",
        "<#> Creating Controller - path2_camera (CControllerLinearPath) <>",
        "<#> Adding model T34_ao.xq2 ... <>",
        "<#> Destroying Controller - action1 (CControllerTrigger) <>",
        "<#> Destroying Controller - action2 (CControllerTrigger) <>",
        "<#> Destroying Controller - path1_skinned (CControllerLinearPath) <>",
        "<#> Destroying Controller - path2_camera (CControllerLinearPath) <>",
        "<#> CTextureManager::Release - textury smazany <>",
        "<#> MODEL_MANAGER - modely smazany <>",
        "===============End ",
    };
    const std::vector<std::string> lines = Lines(Log());
    // The tank's file belongs to the generated data set; until the generator writes it, the cache
    // reports it missing.
    const bool haveTank = fs::exists(fs::path(ANIM_RUN_DIR) / "T34_ao.xq2");
    size_t at = 0;
    for (const std::string& want : expected)
    {
        size_t i = at;
        while (i < lines.size() && lines[i].rfind(want, 0) != 0)
            ++i;
        EXPECT_LT(i, lines.size()) << "missing, or out of order: " << want;
        if (i < lines.size())
            at = i + 1;
    }
    if (haveTank)
    {
        EXPECT_EQ(Log().find("<!>"), std::string::npos) << "no error with every file in place:\n" << Log();
    }
}

TEST_F(DemoProgram, KeysAndMouseMoveTheView)
{
    Start();
    // Path mode: the camera flies on by itself (the first frames may take a while to come).
    double flown = 0.0;
    auto previous = Shot();
    for (int i = 0; i < 40 && flown <= 0.1; ++i)
    {
        Sleep(0.5);
        const auto next = Shot();
        flown = Changed(previous, next);
        previous = next;
    }
    EXPECT_GT(flown, 0.1) << "the path camera moves";

    // F2: the free camera stays where the path left it while no key is held and the mouse rests.
    Tap("F2");
    Sleep(0.5);
    const auto still1 = Shot();
    Sleep(1.0);
    const auto still2 = Shot();
    const double rested = Changed(still1, still2);
    EXPECT_LT(rested, 0.1) << "only the animated models change";
    // The step per frame is the frame rate / 10, so a slow (sanitizer, loaded) machine moves far less
    // in the same time: a movement counts when it changes clearly more than resting does.
    const double moved = std::max(0.005, 3.0 * rested);

    // W flies forward.
    Tap("w", 3.0);
    Sleep(0.3);
    const auto forward = Shot();
    EXPECT_GT(Changed(still2, forward), moved) << "W moves the view";

    // The mouse turns it: 200 pixels to the right of where the camera keeps re-centring it. (A
    // relative move, as a mouse makes: SDL refreshes its global cursor position on relative motion.)
    x.Command("xdotool mousemove_relative -- 200 0");
    Sleep(0.5);
    const auto turned = Shot();
    EXPECT_GT(Changed(forward, turned), 0.2) << "the mouse turns the view";
    Sleep(0.5);
    const auto turned2 = Shot();
    EXPECT_LT(Changed(turned, turned2), 0.1) << "re-centred: one displacement turns once";

    // A and D strafe.
    Tap("a", 3.0);
    Sleep(0.3);
    const auto left = Shot();
    EXPECT_GT(Changed(turned2, left), moved) << "A moves the view sideways";
    Tap("d", 3.0);
    Sleep(0.3);
    const auto right = Shot();
    EXPECT_GT(Changed(left, right), moved) << "D moves it back";

    // R: back at the origin looking along +Z; held or repeated it stays there.
    Tap("r");
    Sleep(0.5);
    const auto reset1 = Shot();
    Tap("r");
    Sleep(0.5);
    const auto reset2 = Shot();
    EXPECT_GT(Changed(right, reset1), 0.2) << "R resets the view";
    EXPECT_LT(Changed(reset1, reset2), 0.1) << "a second reset shows the same view";

    // S backs off from the reset point.
    Tap("s", 3.0);
    Sleep(0.3);
    EXPECT_GT(Changed(reset2, Shot()), moved) << "S moves the view";

    // F2 again: the path camera resumes and flies on.
    Tap("F2");
    Sleep(0.5);
    const auto back1 = Shot();
    Sleep(1.0);
    const auto back2 = Shot();
    EXPECT_GT(Changed(back1, back2), 0.1) << "the path camera flies again";

    ExpectCleanEnd(Stop());
}

TEST_F(DemoProgram, LongRunUnderTheSanitizersEndsCleanly)
{
    // The sanitizer build draws about 20 to 30 frames a second here: this is 600 frames or more.
    Start();
    for (int i = 0; i < 6; ++i)
    {
        Sleep(5.0);
        ASSERT_TRUE(program.Running()) << program.Stderr();
    }
    ExpectCleanEnd(Stop());
}

class DemoWithoutFile : public DemoProgram, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(DemoWithoutFile, StillStartsRunsAndEndsAndTheLogNamesIt)
{
    const std::string rel = GetParam();
    ASSERT_TRUE(fs::remove(fs::path(dir.Path()) / rel)) << rel;
    Start();
    Sleep(1.5);
    EXPECT_TRUE(program.Running()) << program.Stderr();
    ExpectCleanEnd(Stop());

    // An error line names the file, or follows the line that does.
    const std::string name = fs::path(rel).filename().string();
    const std::vector<std::string> lines = Lines(Log());
    bool reported = false;
    for (size_t i = 0; i < lines.size() && !reported; ++i)
    {
        const bool error = lines[i].rfind("<!>", 0) == 0;
        if (error && lines[i].find(name) != std::string::npos)
            reported = true;
        else if (error && i > 0 && lines[i - 1].find(name) != std::string::npos)
            reported = true;
    }
    EXPECT_TRUE(reported) << name << " is not reported missing:\n" << Log();
}

std::string ParamName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, DemoWithoutFile, ::testing::ValuesIn(RunFolderFiles()), ParamName);
