// CInput with a display open: every message refreshes the cursor position in screen pixels, and the
// cursor calls reach the system cursor.
#include "core/input.h"
#include "platform/cursor.h"
#include "support/gl_test_context.h"

#include <gtest/gtest.h>

TEST(InputCursor, EveryMessageRefreshesTheScreenPosition)
{
    GLTestContext ctx(64, 64, true); // opens the display
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    CInput& input = CInput::Instance();
    input.Reset();
    input.SetCursorPos(321, 123);
    EXPECT_EQ(input.GetMouseX(), 0.0f) << "moving the cursor is not a message";
    for (UINT message : {WM_NULL, WM_KEYDOWN, WM_PAINT, WM_SYSKEYUP})
    {
        ::SetCursorPos(321 + static_cast<int>(message & 7), 123);
        input.OnMessage(ctx.Window(), message, 'A', 0);
        EXPECT_EQ(input.GetMouseX(), static_cast<float>(321 + (message & 7))) << message;
        EXPECT_EQ(input.GetMouseY(), 123.0f) << message;
    }
    input.Reset();
}

TEST(InputCursor, ShowCursorCountsThroughTheSystem)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    CInput::Instance().ShowCursor(false);
    EXPECT_EQ(::ShowCursor(true), 0) << "one hide, one show";
}
