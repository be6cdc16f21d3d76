// The platform's cursor without a display: the show/hide display counter.
#include "platform/cursor.h"

#include <gtest/gtest.h>

TEST(PlatformCursor, ShowCursorKeepsTheDisplayCounter)
{
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_EQ(ShowCursor(true), 1);
    EXPECT_EQ(ShowCursor(false), 0);
}
