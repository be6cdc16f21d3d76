// GLWindow under a real display: the window's geometry and routing, and whole runs of Run ended by
// Escape, by a close request, and with Escape pressed while minimised.
#include "core/config.h"
#include "app/gl_window.h"
#include "core/input.h"
#include "platform/gl_context.h"
#include "platform/termination.h"
#include "platform/testing/input_injection.h"
#include "platform/message_queue.h"
#include "core/virtual_keys.h"
#include "platform/window.h"
#include "render/renderer.h"
#include "support/temp_dir.h"
#include "support/log_text.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <atomic>
#include <csignal>
#include <cmath>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
// Runs a hook in OnInit, after the scene exists and before the loop; counts the frames.
class ScriptedWindow : public GLWindow
{
public:
    std::function<void(ScriptedWindow&)> onInit;
    std::atomic<int> frames{0};
    void OnInit() override
    {
        if (onInit)
            onInit(*this);
    }
    void FrameScene() override
    {
        ++frames;
        GLWindow::FrameScene();
    }
};

class GLWindowRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.WriteFile("config.ini", "[Grafika]\nsirka 640\nvyska 480\nbpp 32\nfullscreen 0\n");
        CInput::Instance().Reset();
    }
    void TearDown() override
    {
        CInput::Instance().Reset();
        CConfig::Instance().Reset();
    }
    TempDir dir;
};

std::string LastLine(const std::string& text)
{
    const size_t end = text.find_last_not_of('\n');
    const size_t start = text.rfind('\n', end);
    return text.substr(start + 1, end - start);
}
} // namespace

TEST_F(GLWindowRunTest, CreatePlacesTheClientAreaAtTheConfiguredSize)
{
    dir.WriteFile("config.ini", "[Grafika]\nsirka 1024\nvyska 768\nbpp 32\nfullscreen 0\n");
    GLWindow window; // reads config.ini
    ASSERT_TRUE(window.Create()) << GetPlatformError();
    RECT client{};
    ASSERT_TRUE(GetClientRect(window.GetHwnd(), &client));
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    POINT origin{0, 0};
    ClientToScreen(window.GetHwnd(), &origin);
    EXPECT_EQ(origin.x, 100);
    EXPECT_EQ(origin.y, 100);
    EXPECT_EQ(GetWindowLongPtr(window.GetHwnd(), GWL_USERDATA), reinterpret_cast<LONG_PTR>(&window));
    // A second window of the same class cannot be registered while the first exists.
    GLWindow other;
    EXPECT_FALSE(other.Create());
    window.Release();
    EXPECT_EQ(window.GetHwnd(), nullptr);
    other.Release();
}

TEST_F(GLWindowRunTest, EscapeEndsTheRunWithStatusZero)
{
    ScriptedWindow window;
    window.onInit = [](ScriptedWindow& w)
    {
        EXPECT_NE(w.GetScene(), nullptr);
        EXPECT_NE(wglGetCurrentContext(), nullptr);
        InjectKey(w.GetHwnd(), VK_ESCAPE, true);
    };
    EXPECT_EQ(window.Run(), 0);
    EXPECT_EQ(window.GetScene(), nullptr) << "released";
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    const std::string log = ReadLog(dir);
    EXPECT_EQ(LastLine(log).rfind("===============End ", 0), 0u) << log;
    // The temporary folder holds no data, so loaders report missing files; the window itself fails
    // nowhere ("Nelze ..." are its own failure lines).
    EXPECT_EQ(log.find("Nelze"), std::string::npos) << log;
}

// Regression: the scene's read-ahead started before the window, so its worker threads ran while the
// display was opened; a helper process forked there (the session bus's autolaunch) then blocked in
// the sanitizer's allocator on a lock a worker held, and the program never showed its window. The
// read-ahead now starts once the window exists, before its context.
TEST_F(GLWindowRunTest, RegressionTheReadAheadStartsOnceTheWindowExistsBeforeItsContext)
{
    class OrderWindow : public ScriptedWindow
    {
    public:
        int readAheads = 0;
        bool windowThen = false;
        bool contextThen = true;
        void ReadAhead() override
        {
            ++readAheads;
            windowThen = IsWindow(GetHwnd());
            contextThen = wglGetCurrentContext() != nullptr;
            GLWindow::ReadAhead();
        }
    };
    OrderWindow window;
    window.onInit = [](ScriptedWindow& w) { InjectKey(w.GetHwnd(), VK_ESCAPE, true); };
    EXPECT_EQ(window.Run(), 0);
    EXPECT_EQ(window.readAheads, 1);
    EXPECT_TRUE(window.windowThen);
    EXPECT_FALSE(window.contextThen);
}

// Regression: Escape pressed and released while a frame (or the start-up) took long arrived as two
// messages that the loop handled before the next frame, which then saw the key up and went on.
TEST_F(GLWindowRunTest, RegressionEscapeTappedDuringASlowFrameEndsTheRun)
{
    ScriptedWindow window;
    std::atomic<bool> ended{false};
    std::atomic<bool> closedByGuard{false};
    std::thread guard;
    window.onInit = [&](ScriptedWindow& w)
    {
        HWND hwnd = w.GetHwnd();
        // Both reach the queue before the loop's first pass, as during a long frame.
        InjectKey(hwnd, VK_ESCAPE, true);
        InjectKey(hwnd, VK_ESCAPE, false);
        guard = std::thread(
            [hwnd, &ended, &closedByGuard]
            {
                for (int i = 0; i < 200 && !ended; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (!ended)
                {
                    closedByGuard = true;
                    InjectWindowEvent(hwnd, InjectedWindowEvent::CloseRequested);
                }
            });
    };
    EXPECT_EQ(window.Run(), 0);
    ended = true;
    guard.join();
    EXPECT_FALSE(closedByGuard) << "the tap was lost; the run only ended on a close request";
}

// Regression: SIGINT/SIGTERM were heard only through the window system's own quit event, once the
// loop ran. The window records them from the start of Run: a request before the loop (as during a
// long load), or one while minimised, ends the run with status 0 and the End banner.
TEST_F(GLWindowRunTest, RegressionTerminationSignalEndsTheRunWithStatusZero)
{
    for (const bool minimised : {false, true})
    {
        SCOPED_TRACE(minimised);
        ScriptedWindow window;
        std::thread signaller;
        window.onInit = [&](ScriptedWindow& w)
        {
            if (!minimised)
            {
                std::raise(SIGTERM);
                return;
            }
            InjectWindowEvent(w.GetHwnd(), InjectedWindowEvent::Minimized);
            signaller = std::thread(
                []
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    std::raise(SIGINT);
                });
        };
        EXPECT_EQ(window.Run(), 0);
        if (signaller.joinable())
            signaller.join();
        EXPECT_TRUE(TerminationRequested());
        ClearTerminationRequest();
        const std::string log = dir.ReadFile("log.txt");
        EXPECT_EQ(LastLine(log).rfind("===============End ", 0), 0u) << log;
    }
}

TEST_F(GLWindowRunTest, CloseRequestEndsTheRunWithStatusZero)
{
    ScriptedWindow window;
    window.onInit = [](ScriptedWindow& w)
    { InjectWindowEvent(w.GetHwnd(), InjectedWindowEvent::CloseRequested); };
    EXPECT_EQ(window.Run(), 0);
    const std::string log = ReadLog(dir);
    EXPECT_EQ(LastLine(log).rfind("===============End ", 0), 0u) << log;
}

TEST_F(GLWindowRunTest, FramesRunAndMeasureTime)
{
    // Escape is pressed only after the loop has been running for a while.
    ScriptedWindow window;
    std::thread presser;
    window.onInit = [&](ScriptedWindow& w)
    {
        HWND hwnd = w.GetHwnd();
        presser = std::thread(
            [hwnd]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                InjectKey(hwnd, VK_ESCAPE, true);
            });
    };
    const int status = window.Run();
    presser.join();
    EXPECT_EQ(status, 0);
    EXPECT_NE(window.GetTimer().GetFPS(), 1000.0f) << "no frame was measured";
    EXPECT_GT(window.GetTimer().GetFPS(), 0.0f);
}

// Escape while minimised ends nothing: held, it ends the run at the first frame after the restore;
// tapped (released before the restore), the run goes on after the restore. Regression for the tap:
// it was kept for the next frame and ended the run as soon as the window came back.
TEST_F(GLWindowRunTest, EscapeWhileMinimisedEndsNothingUntilRestored)
{
    struct Case
    {
        const char* name;
        bool releasedBeforeRestore;
    };
    for (const Case& c : {Case{"held", false}, Case{"tapped", true}})
    {
        SCOPED_TRACE(c.name);
        CInput::Instance().Reset();
        ScriptedWindow window;
        std::atomic<bool> finished{false};
        std::atomic<bool> stillRunningWhenRestored{false};
        std::atomic<int> framesWhileMinimised{-1};
        std::atomic<int> framesAfterRestore{-1};
        std::thread restorer;
        window.onInit = [&](ScriptedWindow& w)
        {
            HWND hwnd = w.GetHwnd();
            InjectWindowEvent(hwnd, InjectedWindowEvent::Minimized);
            InjectKey(hwnd, VK_ESCAPE, true);
            if (c.releasedBeforeRestore)
                InjectKey(hwnd, VK_ESCAPE, false);
            restorer = std::thread(
                [&w, hwnd, &c, &finished, &stillRunningWhenRestored, &framesWhileMinimised,
                 &framesAfterRestore]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    stillRunningWhenRestored = !finished;
                    framesWhileMinimised = w.frames.load();
                    InjectWindowEvent(hwnd, InjectedWindowEvent::Restored);
                    if (!c.releasedBeforeRestore)
                        return; // the held key ends the run
                    // Frames run again; then Escape, pressed now, ends the run.
                    for (int i = 0; i < 100 && !finished && w.frames < 5; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    framesAfterRestore = finished ? 0 : w.frames.load();
                    InjectKey(hwnd, VK_ESCAPE, true);
                });
        };
        const int status = window.Run();
        finished = true;
        restorer.join();
        EXPECT_TRUE(stillRunningWhenRestored) << "Escape ended the loop while minimised";
        EXPECT_EQ(framesWhileMinimised, 0) << "no frame runs while minimised";
        if (c.releasedBeforeRestore)
            EXPECT_GE(framesAfterRestore, 5) << "the tap while minimised ended the run after the restore";
        else
            EXPECT_EQ(window.frames, 0) << "the held Escape ends the run at the first frame";
        EXPECT_EQ(status, 0);
    }
}

namespace
{
struct SizeCase
{
    const char* name;
    const char* settings; // the size keys of config.ini
    int clientW, clientH; // what the window really gets
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class GLWindowSizeTest : public GLWindowRunTest, public ::testing::WithParamInterface<SizeCase>
{
};
} // namespace

// Regression: 70000 wrapped in the 16-bit field to a 4464-pixel window and 40000 to a 1-pixel one;
// zero and negative sizes gave GL_INVALID_VALUE from glViewport and a 0/0 aspect. The settings
// saturate, the window clamps, and the renderer uses the size the window really has.
TEST_P(GLWindowSizeTest, RegressionOutOfRangeSizesGiveTheClampedWindowAndItsViewport)
{
    const SizeCase& c = GetParam();
    dir.WriteFile("config.ini", std::string("[Grafika]\n") + c.settings + "\nbpp 32\nfullscreen 0\n");
    ScriptedWindow window;
    window.onInit = [&c](ScriptedWindow& w)
    {
        RECT client{};
        ASSERT_TRUE(GetClientRect(w.GetHwnd(), &client));
        EXPECT_EQ(client.right, c.clientW);
        EXPECT_EQ(client.bottom, c.clientH);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.clientW);
        EXPECT_EQ(viewport[3], c.clientH);
        const CRenderer& r = CRenderer::Instance();
        EXPECT_EQ(r.GetViewportWidth(), c.clientW);
        EXPECT_EQ(r.GetViewportHeight(), c.clientH);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(const_cast<CRenderer&>(r).GetProjection()[i])) << i;
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
            EXPECT_NE(e, static_cast<GLenum>(GL_INVALID_VALUE));
        InjectKey(w.GetHwnd(), VK_ESCAPE, true);
    };
    EXPECT_EQ(window.Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GLWindowSizeTest,
                         ::testing::Values(SizeCase{"Width70000", "sirka 70000\nvyska 1", 16384, 1},
                                           SizeCase{"Height40000", "sirka 1\nvyska 40000", 1, 16384},
                                           SizeCase{"Zero", "sirka 0\nvyska 0", 1, 1},
                                           SizeCase{"Negative", "sirka -5\nvyska -70000", 1, 1}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });
