// The message queue: a fixed ring of messages (no allocation while running) filled from SDL's event
// queue on every peek or wait, plus the quit request that is taken once nothing else is waiting.
#include "platform/message_queue.h"

#include "platform/cursor.h"
#include "platform/sdl_platform.h"
#include "platform/termination.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace
{
const int kQueueSize = 512;
// Room one SDL event may need; polling stops before the ring could overflow.
const int kRoomPerEvent = 4;

struct Queue
{
    MSG messages[kQueueSize];
    int count = 0;
    bool quitPending = false;
    int quitCode = 0;
    bool terminationSeen = false; // the windows were asked to close for a termination request
};

Queue& GetQueue()
{
    static Queue queue;
    return queue;
}

void Remove(Queue& q, int index)
{
    for (int i = index + 1; i < q.count; ++i)
        q.messages[i - 1] = q.messages[i];
    --q.count;
}

// A termination request (SIGINT/SIGTERM, recorded by our handlers) asks every window to close,
// as SDL's own quit event does.
void CloseForTermination(Queue& q)
{
    const bool requested = TerminationRequested();
    if (requested && !q.terminationSeen)
        platform::ForEachWindow([](HWND hwnd) { platform::QueueMessage(hwnd, WM_CLOSE, 0, 0); });
    q.terminationSeen = requested; // a request that was cleared (tests) may come again
}

// Moves every waiting SDL event into the ring while there is room.
void Pump()
{
    if (!platform::VideoOpen())
        return;
    Queue& q = GetQueue();
    CloseForTermination(q);
    SDL_Event event;
    while (q.count + kRoomPerEvent <= kQueueSize && SDL_PollEvent(&event))
        platform::TranslateEvent(event);
}

bool Matches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd && m.hwnd != hwnd)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return m.message >= filterMin && m.message <= filterMax;
}
} // namespace

bool platform::QueueMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Queue& q = GetQueue();
    if (q.count >= kQueueSize)
        return false;
    MSG& m = q.messages[q.count++];
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = VideoOpen() ? SDL_GetTicks() : 0;
    m.pt = {0, 0};
    GetCursorPos(&m.pt);
    return true;
}

void platform::DropMessagesOf(HWND hwnd)
{
    Queue& q = GetQueue();
    for (int i = q.count - 1; i >= 0; --i)
        if (q.messages[i].hwnd == hwnd)
            Remove(q, i);
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return false;
    Pump();
    Queue& q = GetQueue();
    for (int i = 0; i < q.count; ++i)
    {
        if (!Matches(q.messages[i], hwnd, filterMin, filterMax))
            continue;
        *msg = q.messages[i];
        if (removeFlags & PM_REMOVE)
            Remove(q, i);
        return true;
    }
    const bool quitInRange =
        (filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
    if (q.quitPending && !hwnd && quitInRange)
    {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(q.quitCode);
        GetCursorPos(&msg->pt);
        if (removeFlags & PM_REMOVE)
            q.quitPending = false;
        return true;
    }
    return false;
}

bool TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return false;
    const WPARAM vk = msg->wParam;
    const SDL_Keymod mod = platform::VideoOpen() ? SDL_GetModState() : KMOD_NONE;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    int ch = 0;
    if (vk >= 'A' && vk <= 'Z')
        ch = (shift != ((mod & KMOD_CAPS) != 0)) ? static_cast<int>(vk) : static_cast<int>(vk) - 'A' + 'a';
    else if (vk >= '0' && vk <= '9' && !shift)
        ch = static_cast<int>(vk);
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        ch = '0' + static_cast<int>(vk - VK_NUMPAD0);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
        ch = static_cast<int>(vk);
    if (!ch)
        return false;
    const UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    return platform::QueueMessage(msg->hwnd, charMessage, static_cast<WPARAM>(ch), msg->lParam);
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg || !IsWindow(msg->hwnd))
        return 0;
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

bool WaitMessage()
{
    Queue& q = GetQueue();
    if (q.count > 0 || q.quitPending)
        return true;
    // Without a display nothing could ever arrive; returning keeps the caller from hanging.
    if (!platform::VideoOpen())
        return false;
    // A signal does not wake SDL's wait, so it waits in slices and looks for a termination request.
    const int kSliceMs = 100;
    SDL_Event event;
    while (!SDL_WaitEventTimeout(&event, kSliceMs))
    {
        CloseForTermination(q);
        if (q.count > 0)
            return true;
    }
    platform::TranslateEvent(event);
    return true;
}

void PostQuitMessage(int exitCode)
{
    Queue& q = GetQueue();
    q.quitPending = true;
    q.quitCode = exitCode;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !IsWindow(hwnd))
        return false;
    return platform::QueueMessage(hwnd, message, wParam, lParam);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hwnd))
        return 0;
    return hwnd->proc(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_NCCREATE:
        return 1;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT))
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}
