// The platform's windows without a display: frame geometry, class registration, stock handles, and
// failures that must not hang or crash.
#include "platform/cursor.h"
#include "platform/message_queue.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The tests run without a window on screen, so they cover what can be computed or looked up alone,
// and the values returned on refusal. Registered classes and the environment are shared by the
// whole process, which is why tests unregister the classes they add.
const DWORD kAppStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const DWORD kAppExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

LRESULT NullProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Sets the three fields the registration test spoils one at a time; the rest stay zero. The record
// keeps the pointer it is given, so the name must outlive it.
WNDCLASSEX ClassRecord(const char* name)
{
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = NullProc;
    wc.lpszClassName = name;
    return wc;
}

} // namespace

TEST(PlatformWindow, AdjustWindowRectGrowsTheFramedStyleAroundTheClient)
{
    RECT r{0, 0, 1024, 768};
    // The rectangle goes in as the client area and comes back, in place, as the outer frame.
    ASSERT_TRUE(AdjustWindowRectEx(&r, kAppStyle, false, kAppExStyle));
    EXPECT_LT(r.left, 0);
    EXPECT_LT(r.top, r.left); // the caption adds to the top
    // Right and bottom borders must be as thick as the left one: with left at -3, right would be
    // 1027 and bottom 771.
    EXPECT_EQ(r.right - 1024, -r.left);
    EXPECT_EQ(r.bottom - 768, -r.left);

    RECT popup{10, 20, 30, 40};
    // A popup style without caption or border adds no frame, so the four edges keep their values.
    ASSERT_TRUE(AdjustWindowRectEx(&popup, WS_POPUP, false, 0));
    EXPECT_EQ(popup.left, 10);
    EXPECT_EQ(popup.top, 20);
    EXPECT_EQ(popup.right, 30);
    EXPECT_EQ(popup.bottom, 40);

    RECT withMenu{0, 0, 10, 10}, without{0, 0, 10, 10};
    AdjustWindowRectEx(&withMenu, kAppStyle, true, 0);
    AdjustWindowRectEx(&without, kAppStyle, false, 0);
    EXPECT_LT(withMenu.top, without.top);
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, kAppStyle, false, 0));
}

TEST(PlatformWindow, ClassRegistrationValidatesTheRecord)
{
    WNDCLASSEX wc = ClassRecord("UnitClass");
    ASSERT_NE(RegisterClassEx(&wc), 0);
    EXPECT_EQ(RegisterClassEx(&wc), 0) << "a name is registered once";
    EXPECT_TRUE(UnregisterClass("UnitClass", nullptr));
    EXPECT_FALSE(UnregisterClass("UnitClass", nullptr));

    WNDCLASSEX badSize = ClassRecord("BadSize");
    badSize.cbSize = 12;
    EXPECT_EQ(RegisterClassEx(&badSize), 0);
    WNDCLASSEX noProc = ClassRecord("NoProc");
    noProc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassEx(&noProc), 0);
    WNDCLASSEX noName = ClassRecord("");
    EXPECT_EQ(RegisterClassEx(&noName), 0);
    EXPECT_EQ(RegisterClassEx(nullptr), 0);
}

TEST(PlatformWindow, WithoutADisplayCreationFailsWithAReason)
{
    // Must come before the first call that needs a display. The change holds for the whole process
    // and is not undone here.
    unsetenv("DISPLAY");
    WNDCLASSEX wc = ClassRecord("NoDisplayClass");
    // Registration works without a display, so the failure of CreateWindowEx below cannot be
    // blamed on an unknown class.
    ASSERT_NE(RegisterClassEx(&wc), 0);
    HWND hwnd = CreateWindowEx(0, "NoDisplayClass", "x", kAppStyle, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_NE(std::string(GetPlatformError()).find("display"), std::string::npos) << GetPlatformError();
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_TRUE(UnregisterClass("NoDisplayClass", nullptr));

    // The 7 serves as a marker: a failed GetCursorPos must leave the caller's point as it was.
    POINT p{7, 8};
    EXPECT_FALSE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 7);
    EXPECT_FALSE(SetCursorPos(1, 1));
    EXPECT_FALSE(WaitMessage()) << "must not block when nothing can ever arrive";
}

TEST(PlatformWindow, HandlesOfNoWindowAreRefused)
{
    // The variable's own address is non-null but belongs to no window, so each call has to look
    // the handle up before using it.
    HWND bogus = reinterpret_cast<HWND>(&bogus);
    RECT r;
    EXPECT_FALSE(IsWindow(bogus));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(GetClientRect(bogus, &r));
    EXPECT_FALSE(MoveWindow(bogus, 0, 0, 1, 1, true));
    EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
    EXPECT_FALSE(DestroyWindow(bogus));
    // Zero stands for failure here, and reading zero back instead of 5 shows that nothing was
    // stored for the handle.
    EXPECT_EQ(SetWindowLongPtr(bogus, GWL_USERDATA, 5), 0);
    EXPECT_EQ(GetWindowLongPtr(bogus, GWL_USERDATA), 0);
    EXPECT_EQ(SendMessage(bogus, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(PostMessage(bogus, WM_USER, 0, 0));
    MSG m{};
    m.hwnd = bogus;
    EXPECT_EQ(DispatchMessage(&m), 0);
}

TEST(PlatformModule, StockHandles)
{
    EXPECT_NE(GetModuleHandle(nullptr), nullptr);
    // The module name makes no difference: any name gives the same handle as null.
    EXPECT_EQ(GetModuleHandle(nullptr), GetModuleHandle("other"));
    EXPECT_NE(LoadIcon(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), nullptr);
    EXPECT_EQ(LoadCursor(nullptr, 1), nullptr);
}
