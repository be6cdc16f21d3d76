// The platform layer's windows and messages under a real display: creation messages, geometry, and
// SDL events (pushed through the layer's injection calls) translated into messages.
#include "platform/cursor.h"
#include "platform/testing/input_injection.h"
#include "platform/message_queue.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The tests give these same two style words to AdjustWindowRectEx and to CreateWindowEx. If they
// differed, the computed frame would not match the window's frame.
const DWORD kAppStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const DWORD kAppExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

// One call of the window procedure. The parameters are kept as plain numbers, and a pointer
// carried in lParam must not be followed later, since it may be valid only during the call.
struct Seen
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// These are globals because a window procedure is a plain function that cannot reach the fixture.
// The record holds messages sent directly to the procedure as well as those dispatched from the
// queue.
std::vector<Seen> g_seen;
// Set by the latest WM_NCCREATE and not cleared between tests, so check it only after creating a
// window.
void* g_createParam = nullptr;
bool g_refuseCreate = false;
bool g_closeDestroys = false;

// Records first and decides afterwards, so a message that is refused or swallowed still shows in
// g_seen.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back({message, wParam, lParam});
    if (message == WM_NCCREATE)
        g_createParam = reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams;
    // Answering WM_CREATE with -1 makes CreateWindowEx fail and return null.
    if (message == WM_CREATE && g_refuseCreate)
        return -1;
    // Swallowing WM_CLOSE keeps the window alive. Passed on, it would make DefWindowProc destroy
    // the window.
    if (message == WM_CLOSE && !g_closeDestroys)
        return 0;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class PlatformMessages : public ::testing::Test
{
protected:
    // Gives each test a window with a 320 by 240 client area whose origin is at screen position
    // (100, 100), an empty queue and an empty record.
    void SetUp() override
    {
        g_seen.clear();
        // Must be reset before CreateWindowEx, which runs RecordingProc: a flag left set by the
        // previous test would refuse the fixture's window.
        g_refuseCreate = false;
        g_closeDestroys = false;
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "RecordingClass";
        ASSERT_NE(RegisterClassEx(&wc), 0);
        RECT r{0, 0, 320, 240};
        // Grows the client rectangle to the outer one, so left and top move out by the frame.
        // Adding 100 to them in MoveWindow puts the client origin, not the frame's corner, at
        // (100, 100).
        AdjustWindowRectEx(&r, kAppStyle, false, kAppExStyle);
        hwnd = CreateWindowEx(kAppExStyle, "RecordingClass", "messages", kAppStyle, 0, 0, 0, 0, nullptr,
                              nullptr, nullptr, &marker);
        ASSERT_NE(hwnd, nullptr) << GetPlatformError();
        MoveWindow(hwnd, r.left + 100, r.top + 100, r.right - r.left, r.bottom - r.top, true);
        // The messages of creating and moving the window are dispatched first and the record is
        // cleared after that. In the other order they would show up in the test's own record.
        Drain();
        g_seen.clear();
    }
    // A test may already have destroyed the window. The window goes before its class, because a
    // class in use cannot be unregistered, and the last drain keeps leftovers from the next test.
    void TearDown() override
    {
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
        UnregisterClass("RecordingClass", nullptr);
        Drain();
    }

    // Takes every waiting message (SDL events included) and dispatches it.
    std::vector<MSG> Drain()
    {
        // Dispatching runs RecordingProc, so these messages land in g_seen too. The returned list
        // has only what came through the queue. TranslateMessage is not called, so draining makes
        // no WM_CHAR from keys.
        std::vector<MSG> taken;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            taken.push_back(msg);
            DispatchMessage(&msg);
        }
        return taken;
    }

    // The queued messages of one id.
    static std::vector<MSG> Only(const std::vector<MSG>& all, UINT message)
    {
        std::vector<MSG> out;
        for (const MSG& m : all)
            if (m.message == message)
                out.push_back(m);
        return out;
    }

    // Only its address matters: it serves as a recognisable pointer for the creation parameter and
    // the user-data slot.
    int marker = 0;
    HWND hwnd = nullptr;
};
} // namespace

TEST_F(PlatformMessages, CreationSendsNcCreateWithTheParameterFirst)
{
    g_seen.clear();
    HWND second = CreateWindowEx(0, "RecordingClass", "two", kAppStyle, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, &marker);
    ASSERT_NE(second, nullptr);
    // Only the first two messages are fixed, and others may follow them. Destruction below must
    // give exactly two.
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_NCCREATE);
    EXPECT_EQ(g_seen[1].message, WM_CREATE);
    EXPECT_EQ(g_createParam, &marker);
    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(second));
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_DESTROY);
    EXPECT_EQ(g_seen[1].message, WM_NCDESTROY);
    EXPECT_FALSE(IsWindow(second));
}

TEST_F(PlatformMessages, RefusedCreationGivesNoWindow)
{
    // The fixture's window was created before this and is not affected. It keeps the class in use,
    // so the refused window cannot be what blocks UnregisterClass.
    g_refuseCreate = true;
    EXPECT_EQ(CreateWindowEx(0, "RecordingClass", "no", kAppStyle, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                             nullptr),
              nullptr);
    EXPECT_FALSE(UnregisterClass("RecordingClass", nullptr)) << "the fixture's window still uses the class";
}

TEST_F(PlatformMessages, ClientAreaHasTheRequestedSizeAndPosition)
{
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd, &origin));
    EXPECT_EQ(origin.x, 100);
    EXPECT_EQ(origin.y, 100);
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(hwnd, &outer));
    // The client area in screen pixels: 100 + 320 = 420 and 100 + 240 = 340. Widening it by the
    // frame must give the window's outer rectangle.
    RECT expected{100, 100, 420, 340};
    AdjustWindowRectEx(&expected, kAppStyle, false, kAppExStyle);
    EXPECT_EQ(outer.left, expected.left);
    EXPECT_EQ(outer.top, expected.top);
    EXPECT_EQ(outer.right, expected.right);
    EXPECT_EQ(outer.bottom, expected.bottom);
}

TEST_F(PlatformMessages, ClientSizesOutsideOneTo16384AreClamped)
{
    // Frame sizes are given as MoveWindow and CreateWindowEx take them (outer size), so each case
    // widens the wanted client size by the frame first.
    RECT frame{0, 0, 0, 0};
    // Adjusting an empty rectangle leaves just the frame, so its width and height are what the
    // frame adds to any client size.
    AdjustWindowRectEx(&frame, kAppStyle, false, kAppExStyle);
    const int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    struct Case
    {
        int width, height;        // wanted client size
        LONG gotWidth, gotHeight; // client size the window gets
    };
    // Width and height are clamped separately: 100000 x 20 becomes 16384 x 20, and 40 x -500
    // becomes 40 x 1. 16385 is the first size too large, while 16384 x 1 lies on both limits and
    // stays as it is.
    const Case cases[] = {
        {100000, 20, 16384, 20}, {16385, 16384, 16384, 16384}, {0, 30, 1, 30}, {40, -500, 40, 1},
        {-70000, 1, 1, 1},       {16384, 1, 16384, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Cleared for each case, so a WM_SIZE found below comes from this move. There is no drain
        // in between, so the message must reach the procedure during MoveWindow itself.
        g_seen.clear();
        ASSERT_TRUE(MoveWindow(hwnd, 0, 0, c.width + frameWidth, c.height + frameHeight, true));
        RECT client{};
        ASSERT_TRUE(GetClientRect(hwnd, &client));
        EXPECT_EQ(client.right, c.gotWidth);
        EXPECT_EQ(client.bottom, c.gotHeight);
        bool sized = false;
        for (const Seen& m : g_seen)
            if (m.message == WM_SIZE)
            {
                sized = true;
                EXPECT_EQ(LOWORD(m.lParam), c.gotWidth);
                EXPECT_EQ(HIWORD(m.lParam), c.gotHeight);
            }
        EXPECT_TRUE(sized) << "WM_SIZE carries the clamped size";

        // The same outer size goes through creation, which must clamp as moving does.
        HWND created =
            CreateWindowEx(kAppExStyle, "RecordingClass", "sized", kAppStyle, 0, 0, c.width + frameWidth,
                           c.height + frameHeight, nullptr, nullptr, nullptr, &marker);
        ASSERT_NE(created, nullptr) << GetPlatformError();
        ASSERT_TRUE(GetClientRect(created, &client));
        EXPECT_EQ(client.right, c.gotWidth) << "at creation";
        EXPECT_EQ(client.bottom, c.gotHeight) << "at creation";
        DestroyWindow(created);
    }
    Drain();
}

TEST_F(PlatformMessages, UserDataSlotKeepsAPointer)
{
    // The call returns the slot's previous value, which is 0 in a new window.
    EXPECT_EQ(SetWindowLongPtr(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&marker)), 0);
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&marker));
    EXPECT_EQ(GetWindowLongPtr(hwnd, 0), 0) << "only the user-data slot exists";
}

TEST_F(PlatformMessages, KeysKeepTheirVirtualKeyNumbers)
{
    const BYTE keys[] = {VK_ESCAPE,   VK_F2,    VK_F3,   'A',      'D',        'R',       'S',
                         'W',         'Z',      '0',     '9',      VK_SPACE,   VK_RETURN, VK_LEFT,
                         VK_UP,       VK_RIGHT, VK_DOWN, VK_SHIFT, VK_CONTROL, VK_F12,    VK_NUMPAD0 + 5,
                         VK_OEM_COMMA};
    for (BYTE vk : keys)
    {
        // Each key is released again before the next one, so each press finds its key up and the
        // repeat bit must be clear.
        ASSERT_TRUE(InjectKey(hwnd, vk, true)) << int(vk);
        ASSERT_TRUE(InjectKey(hwnd, vk, false)) << int(vk);
        const std::vector<MSG> got = Drain();
        const std::vector<MSG> downs = Only(got, WM_KEYDOWN);
        const std::vector<MSG> ups = Only(got, WM_KEYUP);
        ASSERT_EQ(downs.size(), 1u) << int(vk);
        ASSERT_EQ(ups.size(), 1u) << int(vk);
        EXPECT_EQ(downs[0].wParam, vk);
        EXPECT_EQ(ups[0].wParam, vk);
        EXPECT_EQ(downs[0].hwnd, hwnd);
        EXPECT_EQ(downs[0].lParam & KF_UP_BIT, 0);
        EXPECT_EQ(downs[0].lParam & KF_REPEAT_BIT, 0) << "first press: key was up";
        EXPECT_NE(ups[0].lParam & KF_UP_BIT, 0);
    }
    // Code that compares with the plain numbers relies on these Win32 values.
    EXPECT_EQ(WM_KEYDOWN, 0x0100u);
    EXPECT_EQ(VK_ESCAPE, 27);
    EXPECT_EQ(VK_F2, 113);
}

TEST_F(PlatformMessages, AutoRepeatIsRepeatedKeyDown)
{
    InjectKey(hwnd, 'W', true);
    // The second flag marks a repeat. One press and two repeats give three WM_KEYDOWN, of which
    // only the later two have the repeat bit, and a single WM_KEYUP.
    InjectKey(hwnd, 'W', true, true);
    InjectKey(hwnd, 'W', true, true);
    InjectKey(hwnd, 'W', false);
    const std::vector<MSG> got = Drain();
    const std::vector<MSG> downs = Only(got, WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].lParam & KF_REPEAT_BIT, 0);
    EXPECT_NE(downs[1].lParam & KF_REPEAT_BIT, 0);
    EXPECT_NE(downs[2].lParam & KF_REPEAT_BIT, 0);
    EXPECT_EQ(Only(got, WM_KEYUP).size(), 1u);
}

TEST_F(PlatformMessages, TranslateAddsCharacterAfterTheKey)
{
    InjectKey(hwnd, 'A', true);
    MSG msg;
    // Taken by hand, because Drain would remove the key without translating it.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_TRUE(TranslateMessage(&msg));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CHAR);
    // The key message carries 'A' for the key itself, while the character is lower case because
    // Shift is not down.
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('a'));
}

TEST_F(PlatformMessages, AltF4AsksTheWindowToClose)
{
    ASSERT_TRUE(InjectKey(hwnd, VK_F4, true, false, true));
    const std::vector<MSG> got = Drain();
    ASSERT_EQ(Only(got, WM_SYSKEYDOWN).size(), 1u);
    EXPECT_TRUE(Only(got, WM_KEYDOWN).empty());
    bool sysClose = false, close = false;
    // The close steps are looked for in g_seen, which also has messages sent straight to the
    // procedure. The list from Drain would miss those.
    for (const Seen& s : g_seen)
    {
        sysClose |= s.message == WM_SYSCOMMAND && s.wParam == SC_CLOSE;
        close |= s.message == WM_CLOSE;
    }
    EXPECT_TRUE(sysClose);
    EXPECT_TRUE(close);
    EXPECT_TRUE(IsWindow(hwnd)) << "this window procedure keeps the window on WM_CLOSE";
}

TEST_F(PlatformMessages, DefaultCloseDestroysTheWindow)
{
    // Lets WM_CLOSE through to DefWindowProc, which destroys the window while Drain dispatches.
    // TearDown then finds no window and skips its own destroy.
    g_closeDestroys = true;
    ASSERT_TRUE(InjectWindowEvent(hwnd, InjectedWindowEvent::CloseRequested));
    const std::vector<MSG> got = Drain();
    EXPECT_EQ(Only(got, WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(PlatformMessages, MouseButtonsAndMovesCarryClientCoordinates)
{
    struct Case
    {
        int button;
        UINT down, up;
    };
    const Case cases[] = {{0, WM_LBUTTONDOWN, WM_LBUTTONUP},
                          {1, WM_RBUTTONDOWN, WM_RBUTTONUP},
                          {2, WM_MBUTTONDOWN, WM_MBUTTONUP}};
    for (const Case& c : cases)
    {
        // Press and release use different points, so a release that merely repeats the press
        // position is noticed.
        ASSERT_TRUE(InjectMouseButton(hwnd, c.button, true, 12, 34));
        ASSERT_TRUE(InjectMouseButton(hwnd, c.button, false, 13, 35));
        const std::vector<MSG> got = Drain();
        ASSERT_EQ(Only(got, c.down).size(), 1u) << c.button;
        ASSERT_EQ(Only(got, c.up).size(), 1u) << c.button;
        EXPECT_EQ(GET_X_LPARAM(Only(got, c.down)[0].lParam), 12);
        EXPECT_EQ(GET_Y_LPARAM(Only(got, c.down)[0].lParam), 34);
        EXPECT_EQ(GET_X_LPARAM(Only(got, c.up)[0].lParam), 13);
    }
    // Buttons 0, 1 and 2 are left, right and middle. Any other number here is refused.
    EXPECT_FALSE(InjectMouseButton(hwnd, 3, true, 0, 0));
    // A position left of the client area stays negative. The signed GET_X_LPARAM gives -5, where
    // LOWORD would give 65531.
    ASSERT_TRUE(InjectMouseMove(hwnd, -5, 200));
    const std::vector<MSG> moves = Only(Drain(), WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 200);
}

TEST_F(PlatformMessages, MinimiseAndRestoreReportTheMinimisedWord)
{
    ASSERT_TRUE(InjectWindowEvent(hwnd, InjectedWindowEvent::Minimized));
    std::vector<MSG> got = Drain();
    std::vector<MSG> activate = Only(got, WM_ACTIVATE);
    ASSERT_EQ(activate.size(), 1u);
    // WM_ACTIVATE packs two facts into wParam: the low word says whether the window is active, the
    // high word whether it is minimised.
    EXPECT_NE(HIWORD(activate[0].wParam), 0) << "high word non-zero while minimised";
    EXPECT_EQ(LOWORD(activate[0].wParam), WA_INACTIVE);
    ASSERT_EQ(Only(got, WM_SIZE).size(), 1u);
    EXPECT_EQ(Only(got, WM_SIZE)[0].wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(IsIconic(hwnd));

    // Losing the focus while minimised must still report the minimised word. The same event after
    // the restore, below, must report 0.
    ASSERT_TRUE(InjectWindowEvent(hwnd, InjectedWindowEvent::FocusLost));
    activate = Only(Drain(), WM_ACTIVATE);
    ASSERT_EQ(activate.size(), 1u);
    EXPECT_NE(HIWORD(activate[0].wParam), 0) << "still minimised";

    ASSERT_TRUE(InjectWindowEvent(hwnd, InjectedWindowEvent::Restored));
    activate = Only(Drain(), WM_ACTIVATE);
    ASSERT_EQ(activate.size(), 1u);
    EXPECT_EQ(HIWORD(activate[0].wParam), 0);
    EXPECT_EQ(LOWORD(activate[0].wParam), WA_ACTIVE);
    EXPECT_FALSE(IsIconic(hwnd));

    ASSERT_TRUE(InjectWindowEvent(hwnd, InjectedWindowEvent::FocusLost));
    activate = Only(Drain(), WM_ACTIVATE);
    ASSERT_EQ(activate.size(), 1u);
    EXPECT_EQ(HIWORD(activate[0].wParam), 0) << "losing the focus is not minimising";
}

TEST_F(PlatformMessages, ShowWindowMinimiseSendsTheMessagesAtOnce)
{
    ShowWindow(hwnd, SW_SHOW);
    // Showing the window may record messages of its own, so only those of the minimise are kept.
    g_seen.clear();
    ShowWindow(hwnd, SW_MINIMIZE);
    bool minimisedActivate = false;
    // Nothing is drained before this check, so the message must have reached the procedure inside
    // ShowWindow.
    for (const Seen& s : g_seen)
        minimisedActivate |= s.message == WM_ACTIVATE && HIWORD(s.wParam) != 0;
    EXPECT_TRUE(minimisedActivate);
    EXPECT_TRUE(IsIconic(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(hwnd));
    // The restore must end with WM_ACTIVATE, so that the last state the procedure hears is not
    // minimised.
    EXPECT_EQ(g_seen.back().message, WM_ACTIVATE);
    EXPECT_EQ(HIWORD(g_seen.back().wParam), 0);
}

TEST_F(PlatformMessages, QuitRequestAsksEveryWindowToClose)
{
    ASSERT_TRUE(InjectQuitRequest());
    const std::vector<MSG> closes = Only(Drain(), WM_CLOSE);
    // The fixture's window is the only one alive, so one request gives one WM_CLOSE. RecordingProc
    // swallows it and the window stays.
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].hwnd, hwnd);
}

TEST_F(PlatformMessages, WmQuitWaitsForInputAlreadyQueued)
{
    InjectKey(hwnd, 'W', true);
    // The key is still waiting as an SDL event here. If WM_QUIT came out first, a loop that ends
    // on it would lose the key.
    PostQuitMessage(0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(PlatformMessages, WaitMessageReturnsWhenAnEventArrives)
{
    // The event is waiting before the call, so WaitMessage must notice it and return. If it missed
    // the event, the test would hang.
    InjectKey(hwnd, 'S', true);
    EXPECT_TRUE(WaitMessage());
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
}

TEST_F(PlatformMessages, DestroyingAWindowDropsItsMessages)
{
    InjectKey(hwnd, 'D', true);
    // Together with the key this puts two messages in the queue, one from an SDL event and one
    // posted. Destroying the window must drop both.
    PostMessage(hwnd, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)); // moves the SDL event into the queue
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PlatformMessages, CursorPositionIsInScreenPixels)
{
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_TRUE(SetCursorPos(150, 130));
    POINT p{};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 130);
    // The client origin is at (100, 100) after SetUp, so the screen point (150, 130) becomes (50,
    // 30).
    ASSERT_TRUE(ScreenToClient(hwnd, &p));
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 30);
}

TEST_F(PlatformMessages, UnknownKeysAreNotInjected)
{
    // A refused injection returns false, both for a key number with no matching key and for a null
    // window.
    EXPECT_FALSE(InjectKey(hwnd, 0xFF, true));
    EXPECT_FALSE(InjectKey(nullptr, 'A', true));
}
