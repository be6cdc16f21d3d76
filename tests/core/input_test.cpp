// CInput without a display: the message table, auto-repeat, ReleaseKey/PressKey, buttons and
// out-of-range codes. (Cursor refresh needs a display: input_gltest.cpp.)
#include "core/input.h"
#include "core/virtual_keys.h"

#include <gtest/gtest.h>

namespace
{
class InputTest : public ::testing::Test
{
protected:
    void SetUp() override { input.Reset(); }
    void TearDown() override { input.Reset(); }
    void Send(UINT message, WPARAM wParam = 0) { EXPECT_EQ(input.OnMessage(nullptr, message, wParam, 0), 0); }

    CInput& input = CInput::Instance();
};

struct ButtonCase
{
    UINT down, up;
    int button;
};
const ButtonCase kButtons[] = {
    {WM_LBUTTONDOWN, WM_LBUTTONUP, 0},
    {WM_RBUTTONDOWN, WM_RBUTTONUP, 1},
    {WM_MBUTTONDOWN, WM_MBUTTONUP, 2},
};
} // namespace

TEST_F(InputTest, StartsWithEverythingUpAndCursorAtOrigin)
{
    for (int k = 0; k < CInput::kKeyCount; ++k)
        EXPECT_FALSE(input.IsKeyDown(static_cast<BYTE>(k))) << k;
    for (int b = 0; b < CInput::kMouseButtonCount; ++b)
        EXPECT_FALSE(input.IsMouseButtonDown(b));
    EXPECT_EQ(input.GetMouseX(), 0.0f);
    EXPECT_EQ(input.GetMouseY(), 0.0f);
}

TEST_F(InputTest, KeyDownAndUpSetAndClearTheirEntryOnly)
{
    for (BYTE vk : {VK_ESCAPE, VK_F2, VK_F3, BYTE('W'), BYTE('A'), BYTE('S'), BYTE('D'), BYTE('R'), VK_SPACE,
                    BYTE(0), BYTE(255)})
    {
        Send(WM_KEYDOWN, vk);
        EXPECT_TRUE(input.IsKeyDown(vk)) << int(vk);
        EXPECT_FALSE(input.IsKeyDown(static_cast<BYTE>(vk + 1))) << int(vk);
        Send(WM_KEYUP, vk);
        EXPECT_FALSE(input.IsKeyDown(vk)) << int(vk);
    }
}

TEST_F(InputTest, KeyPressedAndReleasedBeforeTheFrameIsNeverSeenDown)
{
    // Both messages are handled before the frame looks at the table.
    Send(WM_KEYDOWN, VK_F2);
    Send(WM_KEYUP, VK_F2);
    EXPECT_FALSE(input.IsKeyDown(VK_F2));
}

// Regression: a press and its release handled together before a frame (a quick tap while a frame or
// the start-up took long) cancelled out, and the frame never saw the key: Escape, F2, F3 and the
// movement keys were lost under load. A key that went down since the last frame counts for it.
TEST_F(InputTest, RegressionKeyTappedBetweenFramesCountsDownForTheNextFrame)
{
    for (BYTE vk : {VK_ESCAPE, VK_F2, VK_F3, BYTE('W'), BYTE('A'), BYTE('S'), BYTE('D'), BYTE('R')})
    {
        SCOPED_TRACE(int(vk));
        Send(WM_KEYDOWN, vk);
        Send(WM_KEYUP, vk);
        EXPECT_FALSE(input.IsKeyDown(vk)) << "the table says up";
        EXPECT_TRUE(input.IsKeyDownForFrame(vk)) << "the frame sees the tap";
        EXPECT_FALSE(input.IsKeyDownForFrame(static_cast<BYTE>(vk + 1)));
        input.EndFrame();
        EXPECT_FALSE(input.IsKeyDownForFrame(vk)) << "once";

        // ReleaseKey spends a tap too (a key that acts once per press).
        Send(WM_KEYDOWN, vk);
        Send(WM_KEYUP, vk);
        input.ReleaseKey(vk);
        EXPECT_FALSE(input.IsKeyDownForFrame(vk));

        // A held key stays down over frames; after ReleaseKey only its next auto-repeat brings it back.
        Send(WM_KEYDOWN, vk);
        input.EndFrame();
        EXPECT_TRUE(input.IsKeyDownForFrame(vk));
        input.ReleaseKey(vk);
        input.EndFrame();
        EXPECT_FALSE(input.IsKeyDownForFrame(vk));
        Send(WM_KEYDOWN, vk); // auto-repeat
        EXPECT_TRUE(input.IsKeyDownForFrame(vk));
        Send(WM_KEYUP, vk);
        input.EndFrame();
        EXPECT_FALSE(input.IsKeyDownForFrame(vk));
    }
    // Other messages press nothing.
    Send(WM_SYSKEYDOWN, VK_F2);
    Send(WM_CHAR, 'W');
    EXPECT_FALSE(input.IsKeyDownForFrame(VK_F2));
    EXPECT_FALSE(input.IsKeyDownForFrame('W'));
}

// Regression: a tap while the window was minimised (no frame runs then) was latched and ended the
// program at the first frame after the restore. While frames do not run a press is not kept; a key
// still held when they resume is down, and taps latch again from then on.
TEST_F(InputTest, RegressionKeyTappedWhileFramesDoNotRunIsNoPressLater)
{
    for (BYTE vk : {VK_ESCAPE, VK_F2, BYTE('W')})
    {
        SCOPED_TRACE(int(vk));
        input.SetFramesRunning(false);
        Send(WM_KEYDOWN, vk);
        Send(WM_KEYUP, vk);
        input.SetFramesRunning(true);
        EXPECT_FALSE(input.IsKeyDownForFrame(vk)) << "tapped while no frame ran";

        input.SetFramesRunning(false);
        Send(WM_KEYDOWN, vk);
        input.SetFramesRunning(true);
        EXPECT_TRUE(input.IsKeyDownForFrame(vk)) << "still held when frames resume";
        Send(WM_KEYUP, vk);
        input.EndFrame();

        Send(WM_KEYDOWN, vk);
        Send(WM_KEYUP, vk);
        EXPECT_TRUE(input.IsKeyDownForFrame(vk)) << "a tap between frames counts again";
        input.EndFrame();
    }
}

TEST_F(InputTest, ReleaseKeyHoldsUntilTheNextAutoRepeat)
{
    Send(WM_KEYDOWN, VK_F2);
    input.ReleaseKey(VK_F2);
    EXPECT_FALSE(input.IsKeyDown(VK_F2));
    Send(WM_MOUSEMOVE); // other messages do not bring it back
    EXPECT_FALSE(input.IsKeyDown(VK_F2));
    Send(WM_KEYDOWN, VK_F2); // auto-repeat: another WM_KEYDOWN while held
    EXPECT_TRUE(input.IsKeyDown(VK_F2));
    Send(WM_KEYDOWN, VK_F2);
    EXPECT_TRUE(input.IsKeyDown(VK_F2));
    Send(WM_KEYUP, VK_F2);
    EXPECT_FALSE(input.IsKeyDown(VK_F2));
}

TEST_F(InputTest, PressKeyMarksDown)
{
    input.PressKey('W');
    EXPECT_TRUE(input.IsKeyDown('W'));
    input.ReleaseKey('W');
    EXPECT_FALSE(input.IsKeyDown('W'));
}

TEST_F(InputTest, MouseButtonTable)
{
    for (const ButtonCase& c : kButtons)
    {
        Send(c.down);
        for (int b = 0; b < CInput::kMouseButtonCount; ++b)
            EXPECT_EQ(input.IsMouseButtonDown(b), b == c.button) << c.button << " vs " << b;
        Send(c.up);
        EXPECT_FALSE(input.IsMouseButtonDown(c.button));
    }
    Send(WM_LBUTTONDOWN);
    input.ReleaseMouseButton(0);
    EXPECT_FALSE(input.IsMouseButtonDown(0));
}

TEST_F(InputTest, OtherMessagesChangeNothing)
{
    // System keys, double-clicks, characters and the rest leave keys and buttons alone.
    for (UINT m : {WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK,
                   WM_MOUSEMOVE, WM_MOUSEWHEEL, WM_ACTIVATE, WM_CLOSE, WM_NULL})
        Send(m, 'A');
    EXPECT_FALSE(input.IsKeyDown('A'));
    for (int b = 0; b < CInput::kMouseButtonCount; ++b)
        EXPECT_FALSE(input.IsMouseButtonDown(b));
}

TEST_F(InputTest, CodesOutsideTheTableAreNoKeys)
{
    Send(WM_KEYDOWN, 256 + 'A');
    Send(WM_KEYDOWN, static_cast<WPARAM>(-1));
    EXPECT_FALSE(input.IsKeyDown('A'));
    EXPECT_FALSE(input.IsKeyDown(255));
    EXPECT_FALSE(input.IsMouseButtonDown(-1));
    EXPECT_FALSE(input.IsMouseButtonDown(3));
    input.ReleaseMouseButton(3); // ignored, no out-of-bounds write
}

TEST_F(InputTest, WithoutADisplayTheCursorPositionStays)
{
    Send(WM_MOUSEMOVE);
    EXPECT_EQ(input.GetMouseX(), 0.0f);
    EXPECT_EQ(input.GetMouseY(), 0.0f);
}
