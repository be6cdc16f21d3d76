// GLWindow without a display: the message table of HandleMessage, the input feed, the class record,
// and Run when no window can be made (logged, non-zero status, End banner).
#include "app/gl_window.h"
#include "core/input.h"
#include "platform/message_queue.h"
#include "core/virtual_keys.h"
#include "support/temp_dir.h"
#include "support/log_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// Stands in for the default handling, so a test can tell which messages HandleMessage passes on
// and which it consumes.
class RecordingWindow : public GLWindow
{
public:
    LRESULT WindowProc(HWND, UINT message, WPARAM wParam, LPARAM) override
    {
        forwarded.push_back({message, wParam});
        // Any value other than 0 would do: consumed messages return 0, so 77 proves that the
        // result came from here and was returned unchanged.
        return 77;
    }
    struct Forwarded
    {
        UINT message;
        WPARAM wParam;
    };
    std::vector<Forwarded> forwarded;
};

// Takes out messages for any window and of any kind until none is left. Otherwise a WM_QUIT posted
// by one test could be read by the next.
void DrainQueue()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
}

class GLWindowMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The input state is a single shared object, so keys pressed in one test would still be
        // down in the next.
        CInput::Instance().Reset();
        DrainQueue();
    }
    void TearDown() override
    {
        CInput::Instance().Reset();
        DrainQueue();
    }
    // Declared before the window, so the folder exists before the window is constructed and
    // outlives it.
    TempDir dir;
    RecordingWindow window;
};
} // namespace

TEST_F(GLWindowMessages, ActiveIsFalseOnlyWhileMinimised)
{
    struct Case
    {
        WPARAM wParam;
        bool active;
    };
    // The low word holds the activation kind, the high word is nonzero when minimised. Only the
    // high word decides: WA_ACTIVE with 1 is inactive, while WA_INACTIVE with 0 stays active.
    const Case cases[] = {
        {MAKEWPARAM(WA_INACTIVE, 1), false}, // minimised
        {MAKEWPARAM(WA_ACTIVE, 0), true},    // restored
        {MAKEWPARAM(WA_INACTIVE, 0), true},  // another window took the focus
        {MAKEWPARAM(WA_CLICKACTIVE, 0), true}, {MAKEWPARAM(WA_ACTIVE, 1), false},
    };
    EXPECT_TRUE(window.IsActive()) << "active from construction";
    for (const Case& c : cases)
    {
        EXPECT_EQ(window.HandleMessage(nullptr, WM_ACTIVATE, c.wParam, 0), 0);
        EXPECT_EQ(window.IsActive(), c.active) << std::hex << c.wParam;
    }
    EXPECT_TRUE(window.forwarded.empty());
}

// While minimised no frame runs, so a key tapped then is no press for the first frame after the
// restore; a tap while another window has the focus still is.
TEST_F(GLWindowMessages, TapWhileMinimisedIsNotKeptForTheFrameAfterTheRestore)
{
    struct Case
    {
        WPARAM deactivate; // the WM_ACTIVATE before the tap
        bool seen;
    };
    const Case cases[] = {
        {MAKEWPARAM(WA_INACTIVE, 1), false}, // minimised
        {MAKEWPARAM(WA_INACTIVE, 0), true},  // only the focus lost
    };
    CInput& input = CInput::Instance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seen);
        window.HandleMessage(nullptr, WM_ACTIVATE, c.deactivate, 0);
        window.HandleMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
        window.HandleMessage(nullptr, WM_KEYUP, VK_ESCAPE, 0);
        window.HandleMessage(nullptr, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        EXPECT_EQ(input.IsKeyDownForFrame(VK_ESCAPE), c.seen);
        input.EndFrame();
    }
}

TEST_F(GLWindowMessages, ConsumedMessagesReturnZeroAndSkipWindowProc)
{
    EXPECT_EQ(window.HandleMessage(nullptr, WM_SIZE, SIZE_RESTORED, 0), 0);
    EXPECT_EQ(window.HandleMessage(nullptr, WM_CHAR, 'a', 0), 0);
    // Answering these two commands with 0 and skipping the default handling is how a window keeps
    // the screen saver and monitor power-down from starting.
    EXPECT_EQ(window.HandleMessage(nullptr, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(window.HandleMessage(nullptr, WM_SYSCOMMAND, SC_MONITORPOWER, 0), 0);
    EXPECT_TRUE(window.forwarded.empty());
}

TEST_F(GLWindowMessages, CloseAsksTheLoopToQuitWithZero)
{
    EXPECT_EQ(window.HandleMessage(nullptr, WM_CLOSE, 0, 0), 0);
    MSG msg{};
    // Closing only posts WM_QUIT, so the loop ends when it reads the message; its wParam of 0 is
    // the exit status.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(window.forwarded.empty());
}

TEST_F(GLWindowMessages, EverythingElseGoesToWindowProc)
{
    // Of the system commands, only the screen saver and monitor power ones are consumed;
    // minimising must still reach the default handling.
    EXPECT_EQ(window.HandleMessage(nullptr, WM_SYSCOMMAND, SC_MINIMIZE, 0), 77);
    EXPECT_EQ(window.HandleMessage(nullptr, WM_KEYDOWN, 'W', 0), 77);
    EXPECT_EQ(window.HandleMessage(nullptr, WM_MOUSEMOVE, 0, 0), 77);
    EXPECT_EQ(window.HandleMessage(nullptr, WM_PAINT, 0, 0), 77);
    ASSERT_EQ(window.forwarded.size(), 4u);
    EXPECT_EQ(window.forwarded[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(window.forwarded[0].wParam, SC_MINIMIZE);
    EXPECT_EQ(window.forwarded[1].message, WM_KEYDOWN);
}

TEST_F(GLWindowMessages, EveryMessageFeedsTheInputStateFirst)
{
    // WM_KEYDOWN is also forwarded to WindowProc, so the input state has to be updated whether or
    // not a message is consumed. Button 0 below is the left one.
    window.HandleMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(CInput::Instance().IsKeyDown(VK_ESCAPE));
    window.HandleMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    EXPECT_TRUE(CInput::Instance().IsMouseButtonDown(0));
    window.HandleMessage(nullptr, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_FALSE(CInput::Instance().IsKeyDown(VK_ESCAPE));
}

TEST_F(GLWindowMessages, TimerStartsAtTheFirstFrameValues)
{
    // The two starting values agree with each other: 1000 frames per second is 0.001 seconds per
    // frame.
    EXPECT_EQ(window.GetTimer().GetFPS(), 1000.0f);
    EXPECT_FLOAT_EQ(window.GetTimer().GetFrameTime(), 0.001f);
    EXPECT_EQ(window.GetScene(), nullptr);
    EXPECT_EQ(window.GetHwnd(), nullptr);
}

TEST_F(GLWindowMessages, StaticWndProcWithoutAnObjectUsesTheDefault)
{
    // WM_NCCREATE must return nonzero or window creation is abandoned, whereas an unknown message
    // such as WM_USER gives 0.
    EXPECT_EQ(GLWindow::StaticWndProc(nullptr, WM_NCCREATE, 0, 0), 1)
        << "no creation record: the default accepts";
    EXPECT_EQ(GLWindow::StaticWndProc(nullptr, WM_USER, 0, 0), 0);
}

TEST(GLWindowRun, WithoutADisplayFailsWithALoggedReason)
{
    TempDir dir;
    // Without DISPLAY an X11 connection has no server to go to, so creation fails even when the
    // tests run on a desktop.
    unsetenv("DISPLAY");
    int status = 0;
    {
        // The inner scope destroys the window before the log is read, so lines written by its
        // destructor would be checked too.
        GLWindow window;
        testing::internal::CaptureStderr();
        status = window.Run();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("<!> "), std::string::npos) << err;
        EXPECT_NE(err.find("display"), std::string::npos) << err;
        EXPECT_EQ(window.GetScene(), nullptr);
    }
    EXPECT_NE(status, 0);
    const std::string log = ReadLog(dir);
    EXPECT_NE(log.find("<!> "), std::string::npos) << log;
    // If the banner is absent, rfind gives npos and substr throws, which also fails the test.
    const std::string tail = log.substr(log.rfind("===============End "));
    EXPECT_EQ(tail.back(), '\n');
    // One newline in the tail, and that at its very end, means nothing was logged after the
    // banner.
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 1) << "the End banner is the last line";
}
