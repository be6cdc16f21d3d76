// CInput with a display open: every message refreshes the cursor position in screen pixels, and the
// cursor calls reach the system cursor: it moves, and it is hidden and shown by the display count.
#include "core/input.h"
#include "platform/cursor.h"
#include "platform/testing/cursor_query.h"
#include "support/gl_test_context.h"

#include <gtest/gtest.h>

TEST(InputCursor, EveryMessageRefreshesTheScreenPosition)
{
    GLTestContext ctx(64, 64, true); // opens the display
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    CInput& input = CInput::Instance();
    input.Reset();
    input.SetCursorPos(321, 123);
    POINT moved{};
    ASSERT_TRUE(::GetCursorPos(&moved));
    EXPECT_EQ(moved.x, 321) << "SetCursorPos moves the system cursor";
    EXPECT_EQ(moved.y, 123);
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

TEST(InputCursor, ShowCursorHidesAndShowsTheSystemCursorByItsCount)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    CInput& input = CInput::Instance();
    ASSERT_TRUE(IsSystemCursorShown());
    input.ShowCursor(false);
    EXPECT_FALSE(IsSystemCursorShown()) << "one hide";
    input.ShowCursor(false);
    input.ShowCursor(true);
    EXPECT_FALSE(IsSystemCursorShown()) << "two hides, one show";
    input.ShowCursor(true);
    EXPECT_TRUE(IsSystemCursorShown()) << "two hides, two shows";
    input.ShowCursor(false);
    EXPECT_EQ(::ShowCursor(true), 0) << "the count went through the system: one hide, one show";
    EXPECT_TRUE(IsSystemCursorShown());
}
