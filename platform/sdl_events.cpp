// SDL events to messages: virtual-key mapping, key/mouse/window translation.
//
// [SECTION] virtual keys
// [SECTION] translation
#include "platform/list_window_internal.h"
#include "platform/sdl_platform.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

// ---------------------------------------------------------------------------------------------
// [SECTION] virtual keys
// ---------------------------------------------------------------------------------------------
namespace
{
// One row of the table read in both directions, where the first match wins. Several keys share a
// virtual key, so row order decides the way back: VK_RETURN gives SDLK_RETURN, not the keypad
// Enter, and VK_SHIFT gives the left Shift.
struct KeyPair
{
    SDL_Keycode sdl;
    BYTE vk;
};

// Keys that are not letters, digits or function keys (those are computed).
const KeyPair kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS},
    {SDLK_KP_0, VK_NUMPAD0},
    {SDLK_KP_1, VK_NUMPAD0 + 1},
    {SDLK_KP_2, VK_NUMPAD0 + 2},
    {SDLK_KP_3, VK_NUMPAD0 + 3},
    {SDLK_KP_4, VK_NUMPAD0 + 4},
    {SDLK_KP_5, VK_NUMPAD0 + 5},
    {SDLK_KP_6, VK_NUMPAD0 + 6},
    {SDLK_KP_7, VK_NUMPAD0 + 7},
    {SDLK_KP_8, VK_NUMPAD0 + 8},
    {SDLK_KP_9, VK_NUMPAD0 + 9},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
};

// Takes the scancode rather than the virtual key because pairs such as left and right Ctrl, or
// Return and keypad Enter, share one virtual key; the flag set from this result tells them apart.
bool IsExtended(SDL_Scancode s)
{
    switch (s)
    {
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return true;
    default:
        return false;
    }
}
} // namespace

// Tries the key code first, so a layout that moves letters keeps what the key types, then the
// table, and only then the position. A key typing a non-Latin letter where a US keyboard has A
// falls through to the last step and gives 'A'.
BYTE platform::VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<BYTE>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<BYTE>('0' + (key - SDLK_0));
    // Only F1 to F12 are computed; higher function keys match no later step either and end as 0.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<BYTE>(VK_F1 + (key - SDLK_F1));
    for (const KeyPair& p : kKeys)
        if (p.sdl == key)
            return p.vk;
    // Layouts whose letter keys type other characters: fall back to the key's position.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<BYTE>('A' + (scancode - SDL_SCANCODE_A));
    // SDL numbers the digit row 1 to 9 and then 0, so 0 cannot be part of this range and has its
    // own test below.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<BYTE>('1' + (scancode - SDL_SCANCODE_1));
    if (scancode == SDL_SCANCODE_0)
        return '0';
    // TranslateKey drops a key that maps to 0, so the window gets no message for it.
    return 0;
}

// Reverses the computed ranges and the table, but not the fallback by position, which depends on
// the layout. A shared virtual key yields just the first of its SDL keys.
SDL_Keycode platform::SdlKeyFromVirtualKey(BYTE vk)
{
    // Virtual keys use the capital letter while SDL key codes use the small one: 'C' becomes
    // SDLK_a + 2, which is SDLK_c.
    if (vk >= 'A' && vk <= 'Z')
        return SDLK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return SDLK_0 + (vk - '0');
    if (vk >= VK_F1 && vk <= VK_F12)
        return SDLK_F1 + (vk - VK_F1);
    for (const KeyPair& p : kKeys)
        if (p.vk == vk)
            return p.sdl;
    return SDLK_UNKNOWN;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] translation
// ---------------------------------------------------------------------------------------------
namespace
{
// Packs two values as 16-bit words, x low and y high. Going through int16_t keeps the sign in the
// word: x = -5, y = 10 gives 0xFFFB and 0x000A, so a reader must sign-extend each word. Also used
// for client sizes.
LPARAM ClientPoint(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<std::int16_t>(x)),
                      static_cast<WORD>(static_cast<std::int16_t>(y)));
}

// The buttons come from the caller's SDL mask, but Shift and Ctrl are read from SDL's state at
// translation time, since mouse events do not carry them.
WPARAM MouseKeyFlags(Uint32 buttons)
{
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= MK_MBUTTON;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (mod & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

// Turns one key event into one message. Events for a window that is no longer listed, or for a key
// without a virtual key, are dropped.
void TranslateKey(const SDL_KeyboardEvent& e)
{
    HWND hwnd = platform::FindWindowBySdlId(e.windowID);
    if (!hwnd)
        return;
    const BYTE vk = platform::VirtualKeyFromSdl(e.keysym.sym, e.keysym.scancode);
    if (!vk)
        return;
    const bool down = e.type == SDL_KEYDOWN;
    const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    // Low word: a repeat count that is always 1, as each auto-repeat is queued as its own message.
    // Bits 16 to 23: SDL's scancode, cut to 8 bits so that larger ones cannot spill into the flag
    // bits. SDL_SCANCODE_A, which is 4, gives 0x00040001.
    LPARAM lParam = 1 | ((static_cast<LPARAM>(e.keysym.scancode) & 0xFF) << 16);
    if (IsExtended(e.keysym.scancode))
        lParam |= KF_EXTENDED_BIT;
    if (alt)
        lParam |= KF_ALTDOWN_BIT;
    // Only a first press leaves this bit clear, which lets a handler tell it from auto-repeat.
    if (!down || e.repeat)
        lParam |= KF_REPEAT_BIT; // previous key state: down
    if (!down)
        lParam |= KF_UP_BIT;
    // Alt combinations, Alt itself and F10 are system keys.
    const bool system = alt || vk == VK_MENU || vk == VK_F10;
    // Testing for VK_MENU as well as the modifier matters when Alt is released: the modifier state
    // may already lack it, yet the release must be a system message like the press.
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    platform::QueueMessage(hwnd, message, vk, lParam);
}

void TranslateButton(const SDL_MouseButtonEvent& e)
{
    HWND hwnd = platform::FindWindowBySdlId(e.windowID);
    if (!hwnd)
        return;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    // A double click replaces the second button-down instead of following it, and only for window
    // classes that ask for it. The count must be exactly 2, so a third quick click is a plain
    // button-down again; releases are unaffected.
    const bool doubleClick = down && e.clicks == 2 && (hwnd->classStyle & CS_DBLCLKS);
    UINT message;
    switch (e.button)
    {
    case SDL_BUTTON_LEFT:
        message = doubleClick ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = doubleClick ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = doubleClick ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    default:
        // Extra buttons have no message here and are ignored.
        return;
    }
    platform::QueueMessage(hwnd, message, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)),
                           ClientPoint(e.x, e.y));
}

// Keeps the window's recorded state in step with SDL and reports changes. The fields are updated
// before the message is queued, so a handler already sees the new values. Each event queues at
// most two messages, within the room Pump reserves per event; a case that adds more must respect
// kRoomPerEvent.
void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    HWND hwnd = platform::FindWindowBySdlId(e.windowID);
    if (!hwnd)
        return;
    // The high word of WM_ACTIVATE tells whether the window is minimised; used by the two focus
    // cases.
    const WPARAM minimizedWord = hwnd->minimized ? 1 : 0;
    switch (e.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        platform::QueueMessage(hwnd, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // The flag makes minimising and restoring report once per change: a repeated event finds
        // it already set and queues nothing.
        if (!hwnd->minimized)
        {
            hwnd->minimized = true;
            platform::QueueMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
            platform::QueueMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
    // A minimised window can come back maximised, so both events end the minimised state.
    // Maximising a window that was not minimised does nothing here; its new size arrives as
    // SDL_WINDOWEVENT_SIZE_CHANGED.
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (hwnd->minimized)
        {
            hwnd->minimized = false;
            platform::QueueMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                                   ClientPoint(hwnd->clientWidth, hwnd->clientHeight));
            platform::QueueMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        platform::QueueMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, static_cast<WORD>(minimizedWord)), 0);
        platform::QueueMessage(hwnd, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        platform::QueueMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, static_cast<WORD>(minimizedWord)),
                               0);
        platform::QueueMessage(hwnd, WM_KILLFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        // A position equal to the recorded one queues no WM_MOVE.
        if (e.data1 != hwnd->clientX || e.data2 != hwnd->clientY)
        {
            hwnd->clientX = e.data1;
            hwnd->clientY = e.data2;
            platform::QueueMessage(hwnd, WM_MOVE, 0, ClientPoint(e.data1, e.data2));
        }
        break;
    // SDL sends this event for size changes made by the program as well as by the user, so
    // SDL_WINDOWEVENT_RESIZED needs no case and would only repeat it.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (e.data1 != hwnd->clientWidth || e.data2 != hwnd->clientHeight)
        {
            hwnd->clientWidth = e.data1;
            hwnd->clientHeight = e.data2;
            platform::QueueMessage(hwnd, WM_SIZE, SIZE_RESTORED, ClientPoint(e.data1, e.data2));
        }
        break;
    default:
        break;
    }
}
} // namespace

// Called by Pump and WaitMessage for each event they take. Passing an event to the list windows
// does not consume it: the window under them still gets its message. Event types without a case
// queue nothing.
void platform::TranslateEvent(const SDL_Event& event)
{
    ListWindowEvent(event); // the list windows scroll and click with the mouse
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEMOTION:
        // Motion events carry their own button mask, so the flags match the moment of the move;
        // button and wheel events ask SDL for the current mask instead.
        if (HWND hwnd = FindWindowBySdlId(event.motion.windowID))
            QueueMessage(hwnd, WM_MOUSEMOVE, MouseKeyFlags(event.motion.state),
                         ClientPoint(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEWHEEL:
        if (HWND hwnd = FindWindowBySdlId(event.wheel.windowID))
        {
            int x = 0, y = 0;
            // WM_MOUSEWHEEL carries the cursor in screen coordinates, unlike the other mouse
            // messages, so the global position is read.
            SDL_GetGlobalMouseState(&x, &y);
            // One wheel step counts 120, and a flipped direction is negated back first: y = -2
            // gives -240, stored as 0xFF10 in the high word, while a flipped y = 1 gives -120.
            const int delta =
                (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y) * 120;
            QueueMessage(hwnd, WM_MOUSEWHEEL,
                         MAKEWPARAM(static_cast<WORD>(MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr))),
                                    static_cast<WORD>(static_cast<std::int16_t>(delta))),
                         ClientPoint(x, y));
        }
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_QUIT:
        // A termination request (signal): every window is asked to close.
        ForEachWindow([](HWND hwnd) { QueueMessage(hwnd, WM_CLOSE, 0, 0); });
        break;
    default:
        break;
    }
}
