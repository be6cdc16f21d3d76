// Window classes and windows on SDL2. The frame (border and caption) is drawn by the window manager
// outside the client area; the layer models it with fixed insets so that outer rectangles, as
// AdjustWindowRectEx computes them, map back to exactly the client rectangle that was asked for.
//
// [SECTION] shared state: video references, classes, windows
// [SECTION] module, icons, cursors
// [SECTION] classes
// [SECTION] windows
// [SECTION] geometry
// [SECTION] showing and focus
#include "platform/window.h"

#include "platform/message_queue.h"
#include "platform/sdl_platform.h"

#include <algorithm>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------------------------
// [SECTION] shared state: video references, classes, windows
// ---------------------------------------------------------------------------------------------
namespace
{
// A class as registered: a copy of the caller's record plus its own copy of the name, so the
// caller's name buffer may go away after RegisterClassEx.
struct RegisteredClass
{
    WNDCLASSEX record;
    std::string name;
};

struct State
{
    // Zero until the display is first opened; ReleaseVideo does not take it below one after that,
    // so VideoOpen stays true.
    int videoRefs = 0;
    std::string error;
    // Held by value: adding or erasing a class can move the others, so a pointer from FindClass
    // must not be kept across either.
    std::vector<RegisteredClass> classes;
    // Owns the windows. An HWND is the raw address of one of these objects, and the unique_ptr
    // keeps that address fixed when the vector grows or shrinks.
    std::vector<std::unique_ptr<PlatformWindow>> windows;
};

State& GetState()
{
    static State state;
    return state;
}

const int kMaxClientSize = 16384; // larger than any GL driver renders; keeps a bad setting harmless

// Keeps a client side between 1 and 16384, so an outer size smaller than the frame gives 1 rather
// than zero or a negative width. The upper bound also fits the 16-bit halves of WM_SIZE's lParam.
int ClampSize(int v)
{
    return std::clamp(v, 1, kMaxClientSize);
}

struct Insets
{
    int left, top, right, bottom;
};

// Nominal frame thickness per style bit, in pixels.
Insets FrameInsets(DWORD style, bool menu, DWORD exStyle)
{
    // One thickness serves all four sides, and WS_THICKFRAME wins over WS_DLGFRAME when both are
    // set. Example: WS_CAPTION | WS_THICKFRAME with WS_EX_WINDOWEDGE gives 1 + 3 + 1 = 5, and the
    // caption adds 20 at the top: insets 5, 25, 5, 5. An 800 x 600 client thus has an outer size
    // of 810 x 630.
    int edge = 0;
    if (style & WS_BORDER)
        edge += 1;
    if (style & WS_THICKFRAME)
        edge += 3;
    else if (style & WS_DLGFRAME)
        edge += 2;
    if (exStyle & WS_EX_WINDOWEDGE && (style & (WS_DLGFRAME | WS_THICKFRAME)))
        edge += 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        edge += 2;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain border has
    // no caption.
    int caption = (style & WS_CAPTION) == WS_CAPTION ? 20 : 0;
    if (menu)
        caption += 20;
    return {edge, edge + caption, edge, edge};
}

// Returns hwnd itself while it is in the window list, otherwise null. Ask again after a
// SendMessage, since the window procedure may have destroyed the window.
PlatformWindow* Live(HWND hwnd)
{
    return IsWindow(hwnd) ? hwnd : nullptr;
}

} // namespace

void platform::SetError(const std::string& text)
{
    GetState().error = text;
}

// The pointer refers to the stored string and can become invalid at the next SetError. Success
// does not clear the text, so it is meaningful only after a failure.
const char* GetPlatformError()
{
    return GetState().error.c_str();
}

// Opens the display on the first call and only counts on later ones. A failure leaves the count at
// zero, so the next call tries again from the start. The hints must be set before
// SDL_InitSubSystem, which reads the driver choice.
bool platform::AcquireVideo()
{
    State& s = GetState();
    if (s.videoRefs == 0)
    {
        // X11 only by default: GLEW loads entry points through GLX. SDL_VIDEODRIVER still overrides.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // Closing a window is reported as that window's close request, never as a program quit.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            SetError(std::string("no display could be opened (") + SDL_GetError() +
                     "); is DISPLAY set to a running X server?");
            SDL_Quit();
            return false;
        }
        // Keys arrive as key events only; characters are made by TranslateMessage.
        SDL_StopTextInput();
        SDL_DisableScreenSaver();
        ApplyCursorVisibility();
    }
    ++s.videoRefs;
    return true;
}

void platform::ReleaseVideo()
{
    // The display stays open until the process ends, also when the last window is gone: closing it
    // unloads the GL driver, and reopening it for the next window costs a connection each time.
    State& s = GetState();
    // The count stops at one: after two windows were created it goes from 2 to 1 and then stays
    // there.
    if (s.videoRefs > 1)
        --s.videoRefs;
}

bool platform::VideoOpen()
{
    return GetState().videoRefs > 0;
}

HWND platform::FindWindowBySdlId(Uint32 id)
{
    for (auto& w : GetState().windows)
        if (w->sdlId == id)
            return w.get();
    return nullptr;
}

// There is no range check: index must be from 0 to WindowCount() - 1, and destroying a window
// shifts the later ones down by one.
HWND platform::WindowAt(int index)
{
    return GetState().windows[static_cast<size_t>(index)].get();
}

int platform::WindowCount()
{
    return static_cast<int>(GetState().windows.size());
}

// ---------------------------------------------------------------------------------------------
// [SECTION] module, icons, cursors
// ---------------------------------------------------------------------------------------------
struct PlatformModule
{
};
struct PlatformIcon
{
};
struct PlatformCursor
{
};

HINSTANCE GetModuleHandle(const char* /*moduleName*/)
{
    static PlatformModule module;
    return &module;
}

HICON LoadIcon(HINSTANCE /*instance*/, int id)
{
    static PlatformIcon application;
    return id == IDI_APPLICATION ? &application : nullptr;
}

HCURSOR LoadCursor(HINSTANCE /*instance*/, int id)
{
    static PlatformCursor arrow;
    return id == IDC_ARROW ? &arrow : nullptr;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] classes
// ---------------------------------------------------------------------------------------------
namespace
{
RegisteredClass* FindClass(const char* name)
{
    if (!name)
        return nullptr;
    for (auto& c : GetState().classes)
        if (c.name == name)
            return &c;
    return nullptr;
}
} // namespace

ATOM RegisterClassEx(const WNDCLASSEX* wndClass)
{
    if (!wndClass || wndClass->cbSize != sizeof(WNDCLASSEX) || !wndClass->lpfnWndProc ||
        !wndClass->lpszClassName || !wndClass->lpszClassName[0] || FindClass(wndClass->lpszClassName))
    {
        platform::SetError("invalid or already registered window class");
        return 0;
    }
    State& s = GetState();
    s.classes.push_back({*wndClass, wndClass->lpszClassName});
    s.classes.back().record.lpszClassName = nullptr; // the name lives in the string
    // Atoms start well above the stock class ids.
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

bool UnregisterClass(const char* className, HINSTANCE /*instance*/)
{
    State& s = GetState();
    RegisteredClass* c = FindClass(className);
    if (!c)
        return false;
    // A class in use cannot go. Windows hold their own copy of the class name, which is what is
    // compared here.
    for (auto& w : s.windows)
        if (w->className == c->name)
            return false;
    s.classes.erase(s.classes.begin() + (c - s.classes.data()));
    return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] windows
// ---------------------------------------------------------------------------------------------
bool IsWindow(HWND hwnd)
{
    // Compares addresses only and does not read through hwnd, so asking about an already destroyed
    // window touches no freed memory.
    if (!hwnd)
        return false;
    for (auto& w : GetState().windows)
        if (w.get() == hwnd)
            return true;
    return false;
}

// Takes an outer rectangle, subtracts the frame insets to get the client area, creates a hidden
// SDL window of that size and then lets the window procedure accept it through WM_NCCREATE and
// WM_CREATE. The result is null when a step fails, and also when the procedure destroyed the
// window itself along the way.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    const RegisteredClass* c = FindClass(className);
    if (!c)
    {
        platform::SetError("unknown window class");
        return nullptr;
    }
    if (!platform::AcquireVideo())
        return nullptr;

    const Insets in = FrameInsets(style, menu != nullptr, exStyle);
    auto w = std::make_unique<PlatformWindow>();
    w->proc = c->record.lpfnWndProc;
    w->classStyle = c->record.style;
    w->className = c->name;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->clientX = x + in.left;
    w->clientY = y + in.top;
    w->clientWidth = ClampSize(width - in.left - in.right);
    w->clientHeight = ClampSize(height - in.top - in.bottom);

    platform::SetPixelFormatAttributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if ((style & WS_CAPTION) != WS_CAPTION)
        flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    w->sdl = SDL_CreateWindow(windowName ? windowName : "", w->clientX, w->clientY, w->clientWidth,
                              w->clientHeight, flags);
    if (!w->sdl)
    {
        platform::SetError(std::string("the window could not be created (") + SDL_GetError() + ")");
        platform::ReleaseVideo();
        return nullptr;
    }
    w->sdlId = SDL_GetWindowID(w->sdl);
    w->dc.window = w.get();
    HWND hwnd = w.get();
    // The window must be in the list before the first message, because handle calls made from the
    // procedure look it up there. w is empty from here on, so the code goes on with hwnd.
    GetState().windows.push_back(std::move(w));

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // Zero refuses the window here, whereas WM_CREATE refuses with -1. cs lives on this stack
    // frame, so the procedure must copy what it wants to keep.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
    {
        platform::SetError("the window procedure refused WM_NCCREATE");
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        platform::SetError("the window procedure refused WM_CREATE");
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Shown only after both creation messages, so the procedure has set itself up before it sees
    // anything that showing brings.
    if (IsWindow(hwnd) && (style & WS_VISIBLE))
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Sends WM_DESTROY and WM_NCDESTROY while the window is still whole, then releases its parts. A
// handler may call DestroyWindow again; if that inner call finished the work, the checks here stop
// the outer one from doing it twice.
bool DestroyWindow(HWND hwnd)
{
    if (!Live(hwnd))
        return false;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    if (!Live(hwnd)) // destroyed from inside WM_DESTROY
        return true;
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    if (!Live(hwnd))
        return true;
    // Contexts and messages are dealt with after the last handler has run, so what it left behind
    // for this window is covered, and before the SDL window and the object behind hwnd disappear.
    platform::ForgetContextsOf(hwnd);
    platform::DropMessagesOf(hwnd);
    SDL_DestroyWindow(hwnd->sdl);
    auto& windows = GetState().windows;
    windows.erase(std::find_if(windows.begin(), windows.end(), [&](auto& w) { return w.get() == hwnd; }));
    platform::ReleaseVideo();
    return true;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    if (!Live(hwnd) || index != GWL_USERDATA)
        return 0;
    const LONG_PTR previous = hwnd->userData;
    hwnd->userData = value;
    return previous;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    if (!Live(hwnd) || index != GWL_USERDATA)
        return 0;
    return hwnd->userData;
}

bool SetWindowText(HWND hwnd, const char* text)
{
    if (!Live(hwnd))
        return false;
    SDL_SetWindowTitle(hwnd->sdl, text ? text : "");
    return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] geometry
// ---------------------------------------------------------------------------------------------
bool AdjustWindowRectEx(RECT* rect, DWORD style, bool menu, DWORD exStyle)
{
    if (!rect)
        return false;
    const Insets in = FrameInsets(style, menu, exStyle);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return true;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool /*repaint*/)
{
    if (!Live(hwnd))
        return false;
    const Insets in = FrameInsets(hwnd->style, false, hwnd->exStyle);
    // The new geometry is stored before the messages go out, so a handler that calls GetClientRect
    // already gets it.
    hwnd->clientX = x + in.left;
    hwnd->clientY = y + in.top;
    hwnd->clientWidth = ClampSize(width - in.left - in.right);
    hwnd->clientHeight = ClampSize(height - in.top - in.bottom);
    SDL_SetWindowSize(hwnd->sdl, hwnd->clientWidth, hwnd->clientHeight);
    SDL_SetWindowPosition(hwnd->sdl, hwnd->clientX, hwnd->clientY);
    // Negative positions survive the packing: -8 becomes 0xFFF8, which GET_X_LPARAM turns back
    // into -8.
    SendMessage(hwnd, WM_MOVE, 0,
                MAKELPARAM(static_cast<WORD>(hwnd->clientX), static_cast<WORD>(hwnd->clientY)));
    if (Live(hwnd))
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(hwnd->clientWidth), static_cast<WORD>(hwnd->clientHeight)));
    return true;
}

bool GetClientRect(HWND hwnd, RECT* rect)
{
    if (!Live(hwnd) || !rect)
        return false;
    *rect = {0, 0, hwnd->clientWidth, hwnd->clientHeight};
    return true;
}

bool GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!Live(hwnd) || !rect)
        return false;
    *rect = {hwnd->clientX, hwnd->clientY, hwnd->clientX + hwnd->clientWidth,
             hwnd->clientY + hwnd->clientHeight};
    return AdjustWindowRectEx(rect, hwnd->style, false, hwnd->exStyle);
}

bool ClientToScreen(HWND hwnd, POINT* point)
{
    if (!Live(hwnd) || !point)
        return false;
    point->x += hwnd->clientX;
    point->y += hwnd->clientY;
    return true;
}

bool ScreenToClient(HWND hwnd, POINT* point)
{
    if (!Live(hwnd) || !point)
        return false;
    point->x -= hwnd->clientX;
    point->y -= hwnd->clientY;
    return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] showing and focus
// ---------------------------------------------------------------------------------------------
namespace
{
// The messages of a minimise or restore, sent at once as the system does; the window event SDL
// reports later finds the state already set and adds nothing.
void SetMinimized(HWND hwnd, bool minimized)
{
    if (hwnd->minimized == minimized)
        return;
    // Set before the messages, so IsIconic already gives the new state inside a handler and a
    // nested call with the same state returns at once.
    hwnd->minimized = minimized;
    if (minimized)
    {
        SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        if (Live(hwnd))
            SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    }
    else
    {
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(hwnd->clientWidth), static_cast<WORD>(hwnd->clientHeight)));
        if (Live(hwnd))
            SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    }
}
} // namespace

bool ShowWindow(HWND hwnd, int command)
{
    if (!Live(hwnd))
        return false;
    // Read before the switch because the return value is the visibility before the command, not
    // whether the command worked.
    const bool wasVisible = (SDL_GetWindowFlags(hwnd->sdl) & SDL_WINDOW_SHOWN) != 0;
    switch (command)
    {
    case SW_HIDE:
        SDL_HideWindow(hwnd->sdl);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        SDL_MinimizeWindow(hwnd->sdl);
        SetMinimized(hwnd, true);
        break;
    case SW_RESTORE:
        SDL_RestoreWindow(hwnd->sdl);
        SDL_ShowWindow(hwnd->sdl);
        SetMinimized(hwnd, false);
        break;
    // SW_SHOW, SW_SHOWNORMAL and unlisted commands just show the window; the minimised flag is
    // left alone, and only SW_RESTORE clears it here.
    default:
        SDL_ShowWindow(hwnd->sdl);
        break;
    }
    return wasVisible;
}

bool UpdateWindow(HWND hwnd)
{
    if (!Live(hwnd))
        return false;
    SendMessage(hwnd, WM_PAINT, 0, 0);
    return true;
}

bool SetForegroundWindow(HWND hwnd)
{
    if (!Live(hwnd))
        return false;
    SDL_RaiseWindow(hwnd->sdl);
    return true;
}

HWND SetFocus(HWND hwnd)
{
    // Stays null when no window has the keyboard focus or the focused one is not in the layer's
    // list.
    HWND previous = nullptr;
    if (platform::VideoOpen())
        if (SDL_Window* focus = SDL_GetKeyboardFocus())
            previous = platform::FindWindowBySdlId(SDL_GetWindowID(focus));
    // X refuses the focus for an unmapped window.
    if (Live(hwnd) && (SDL_GetWindowFlags(hwnd->sdl) & SDL_WINDOW_SHOWN))
        SDL_SetWindowInputFocus(hwnd->sdl);
    return previous;
}

bool IsIconic(HWND hwnd)
{
    return Live(hwnd) && hwnd->minimized;
}
