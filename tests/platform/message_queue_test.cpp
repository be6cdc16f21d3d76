// The platform's message queue without a display: posted and quit messages, filters, the size
// limit, and the characters TranslateMessage makes.
#include "platform/message_queue.h"

#include <gtest/gtest.h>

namespace
{
// Each test starts by emptying the queue, because posted messages and a pending quit outlast the
// test that made them and would be read by the next one. A null window with the range 0, 0 filters
// nothing, so the loop ends only when no message of any kind is left.
void DrainQueue()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
}
} // namespace

TEST(PlatformQueue, PostedMessagesComeFirstAndQuitLast)
{
    DrainQueue();
    // Quit is posted first yet expected last: it is held back until the posted messages are gone.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessage(nullptr, WM_USER + 1, 11, 12));
    ASSERT_TRUE(PostMessage(nullptr, WM_USER + 2, 21, 22));
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1) << "peek without removal leaves it";
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, 12);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT is taken once";
}

TEST(PlatformQueue, FilterSelectsByMessageRange)
{
    DrainQueue();
    PostMessage(nullptr, WM_USER + 1, 0, 0);
    PostMessage(nullptr, WM_USER + 5, 0, 0);
    MSG msg{};
    // Both ends of the range count, so WM_USER + 5 matches at the lower bound. The older WM_USER +
    // 1 is passed over and stays queued for the unfiltered call below.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 5, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_USER + 5, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessage(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST(PlatformQueue, FullQueueRefusesInsteadOfGrowing)
{
    DrainQueue();
    int posted = 0;
    // Each message carries its index in wParam, so the oldest is 0. If no post were refused, the
    // cap would stop the loop at 100000 and the upper check would fail.
    while (PostMessage(nullptr, WM_USER, static_cast<WPARAM>(posted), 0) && posted < 100000)
        ++posted;
    EXPECT_GT(posted, 100);
    EXPECT_LT(posted, 100000);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u) << "oldest first";
    DrainQueue();
}

TEST(PlatformQueue, TranslateMakesCharactersOfTypingKeysOnly)
{
    DrainQueue();
    MSG key{};
    key.message = WM_KEYDOWN;
    key.wParam = 'Q';
    ASSERT_TRUE(TranslateMessage(&key));
    MSG ch{};
    // The character arrives as a separate queued message. Key code 'Q' is 0x51 and, with no shift
    // held, gives 'q', 0x71; as a key code that same 0x71 is F2, tried next.
    ASSERT_TRUE(PeekMessage(&ch, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(ch.message, WM_CHAR);
    EXPECT_EQ(ch.wParam, static_cast<WPARAM>('q'));
    key.wParam = 0x71; // F2 types nothing
    EXPECT_FALSE(TranslateMessage(&key));
    key.message = WM_KEYUP;
    key.wParam = 'Q';
    EXPECT_FALSE(TranslateMessage(&key));
    EXPECT_FALSE(TranslateMessage(nullptr));
}
