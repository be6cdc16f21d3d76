// The real program in a temporary run folder, each test on its own Xvfb: the window's client area,
// ending with Escape, with a window-manager close request and with SIGINT or SIGTERM (status 0, End
// banner last in the log), and a clear failure without a display.
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"
#include "support/log_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
const char* kProgram = ANIM_BIN_DIR "/animdemo";
const char* kTitle = "OpenGL 3.3";
const double kStartSeconds = 60; // a sanitizer build on a software renderer starts slowly
const double kEndSeconds = 30;

// The lines after the last End banner. At process exit, after the window's release, the texture
// cache's destructor repeats its release line; nothing else may follow the banner.
std::vector<std::string> LinesAfterEnd(const std::string& log)
{
    std::vector<std::string> lines;
    const size_t banner = log.rfind("===============End ");
    if (banner == std::string::npos)
        return {"(no End banner)"};
    std::istringstream rest(log.substr(log.find('\n', banner) + 1));
    std::string line;
    while (std::getline(rest, line))
        if (!line.empty() && line != "<#> CTextureManager::Release - textury smazany <>")
            lines.push_back(line);
    return lines;
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
        dir.WriteFile("config.ini", "[Grafika]\nsirka 1024\nvyska 768\nbpp 32\nfullscreen 0\n");
    }

    // Starts the program on this test's display (sanitizer options are inherited).
    void Start()
    {
        ASSERT_TRUE(program.Start(kProgram, {}, dir.Path(), {{"DISPLAY", x.Display()}}));
        window = x.FindWindow(kTitle, kStartSeconds);
        ASSERT_NE(window, 0u) << "no window; stderr:\n" << program.Stderr();
    }

    void ExpectCleanEnd(int status)
    {
        EXPECT_EQ(status, 0) << "stderr:\n" << program.Stderr();
        const std::string log = ReadLog(dir);
        EXPECT_TRUE(LinesAfterEnd(log).empty()) << log;
        EXPECT_EQ(log.find("===============Start "), log.rfind("===============Start "))
            << "one run, one Start";
    }

    XvfbServer x;
    TempDir dir;
    ChildProcess program;
    unsigned long window = 0;
};
} // namespace

TEST_F(ProgramTest, ClientAreaHasTheConfiguredSizeAtHundredHundredAndEscapeEndsWithZero)
{
    Start();
    const XvfbServer::Geometry g = x.WindowGeometry(window);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 100);
    EXPECT_EQ(g.width, 1024);
    EXPECT_EQ(g.height, 768);
    // Held down until the program ends: a tap drained between two frames is never seen.
    ASSERT_TRUE(x.KeyDown("Escape"));
    const int status = program.Wait(kEndSeconds);
    x.KeyUp("Escape");
    ExpectCleanEnd(status);
}

TEST_F(ProgramTest, CloseRequestEndsWithZero)
{
    Start();
    ASSERT_TRUE(x.RequestClose(window));
    ExpectCleanEnd(program.Wait(kEndSeconds));
}

TEST_F(ProgramTest, AltF4EndsWithZero)
{
    Start();
    ASSERT_TRUE(x.KeyDown("alt+F4"));
    const int status = program.Wait(kEndSeconds);
    x.KeyUp("alt+F4");
    ExpectCleanEnd(status);
}

TEST_F(ProgramTest, SigintAndSigtermEndWithZeroAndTheEndBanner)
{
    for (int signal : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(strsignal(signal));
        Start();
        // The window is up: the loop runs and hears the signal as a request to close.
        ASSERT_EQ(kill(program.Pid(), signal), 0);
        ExpectCleanEnd(program.Wait(kEndSeconds));
        EXPECT_NE(dir.ReadFile("log.txt").find("===============End "), std::string::npos);
        std::remove((dir.Path() + "/log.txt").c_str()); // the next run starts its own log
    }
}

TEST_F(ProgramTest, OtherKeysDoNotEndIt)
{
    Start();
    x.Command("xdotool key a F2 space Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(program.Running());
    ASSERT_TRUE(x.RequestClose(window));
    ExpectCleanEnd(program.Wait(kEndSeconds));
}

TEST(ProgramWithoutDisplay, FailsWithAClearMessage)
{
    TempDir dir;
    dir.WriteFile("config.ini", "[Grafika]\nsirka 640\nvyska 480\nbpp 32\nfullscreen 0\n");
    ChildProcess program;
    ASSERT_TRUE(program.Start(kProgram, {}, dir.Path(), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}));
    const int status = program.Wait(kEndSeconds);
    EXPECT_GT(status, 0);
    const std::string err = program.Stderr();
    EXPECT_NE(err.find("display"), std::string::npos) << err;
    const std::string log = ReadLog(dir);
    EXPECT_NE(log.find("<!> "), std::string::npos) << log;
    EXPECT_TRUE(LinesAfterEnd(log).empty()) << log;
}
