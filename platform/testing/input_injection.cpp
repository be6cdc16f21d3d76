// Synthesised input: builds the SDL event a real device would produce and pushes it onto SDL's queue.
#include "platform/testing/input_injection.h"

#include "platform/sdl_platform.h"
#include "platform/window.h"

namespace
{
// The last step of the Inject functions. SDL_PushEvent returns 1 only when the event was queued, 0
// when an event filter dropped it and a negative value on error, so both of those count as
// failure. The display check matters most for InjectQuitRequest, which has no window to test
// first.
bool Push(SDL_Event& event)
{
    return platform::VideoOpen() && SDL_PushEvent(&event) == 1;
}
} // namespace

bool InjectKey(HWND hwnd, BYTE vk, bool down, bool repeat, bool alt)
{
    const SDL_Keycode key = platform::SdlKeyFromVirtualKey(vk);
    if (!IsWindow(hwnd) || key == SDLK_UNKNOWN)
        return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = hwnd->sdlId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    // Derived from the key through the current keyboard layout, so both fields of keysym describe
    // the same key.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    // Alt is only a modifier on this event; no separate press of the Alt key is queued.
    event.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    return Push(event);
}

bool InjectMouseButton(HWND hwnd, int button, bool down, int x, int y)
{
    // Indexed by the caller's button number, whose order differs from SDL's: button 1 is right,
    // which SDL numbers 3, and button 2 is middle, SDL's 2.
    static const Uint8 kButtons[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    if (!IsWindow(hwnd) || button < 0 || button > 2)
        return false;
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.windowID = hwnd->sdlId;
    event.button.button = kButtons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return Push(event);
}

// The remaining motion fields stay zero, so the event reports no held buttons and no relative
// movement.
bool InjectMouseMove(HWND hwnd, int x, int y)
{
    if (!IsWindow(hwnd))
        return false;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.windowID = hwnd->sdlId;
    event.motion.x = x;
    event.motion.y = y;
    return Push(event);
}

bool InjectWindowEvent(HWND hwnd, InjectedWindowEvent kind)
{
    if (!IsWindow(hwnd))
        return false;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.timestamp = SDL_GetTicks();
    event.window.windowID = hwnd->sdlId;
    // Only the report is queued; SDL does not minimise, restore or focus the real window because
    // of it.
    switch (kind)
    {
    case InjectedWindowEvent::Minimized:
        event.window.event = SDL_WINDOWEVENT_MINIMIZED;
        break;
    case InjectedWindowEvent::Restored:
        event.window.event = SDL_WINDOWEVENT_RESTORED;
        break;
    case InjectedWindowEvent::FocusGained:
        event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
    case InjectedWindowEvent::FocusLost:
        event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        break;
    case InjectedWindowEvent::CloseRequested:
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    }
    return Push(event);
}

bool InjectQuitRequest()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    event.quit.timestamp = SDL_GetTicks();
    return Push(event);
}
