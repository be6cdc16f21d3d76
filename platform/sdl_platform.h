// Internal to platform/: the layer's objects behind the handles and the shared state (video
// subsystem references, window list, message ring). Includes SDL; never included outside platform/.
#pragma once

#include "platform/win_types.h"

#include <SDL.h>

#include <string>

struct PlatformDeviceContext
{
    HWND window = nullptr; // not owned: the window this context belongs to
    int pixelFormat = 0;   // 0 until SetPixelFormat
};

struct PlatformWindow
{
    SDL_Window* sdl = nullptr; // owned
    Uint32 sdlId = 0;
    WNDPROC proc = nullptr;
    UINT classStyle = 0;
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR userData = 0;
    bool minimized = false;
    int clientX = 0; // client area in screen pixels
    int clientY = 0;
    int clientWidth = 1;
    int clientHeight = 1;
    PlatformDeviceContext dc;
};

struct PlatformGLContext
{
    SDL_GLContext sdl = nullptr; // owned
    HWND window = nullptr;       // not owned: the window it was created for (may be gone)
};

namespace platform
{
// Opens the video subsystem (the display) on first use; every window and context holds one reference,
// and the display stays open after the last one is released. False with GetPlatformError set when no
// display can be opened.
bool AcquireVideo();
void ReleaseVideo();
bool VideoOpen();

// Records the text of a failure for GetPlatformError.
void SetError(const std::string& text);

// The live window with this SDL id, or null.
HWND FindWindowBySdlId(Uint32 id);
// Calls f for every live window (the list may not change meanwhile).
template <typename F> void ForEachWindow(F f);
HWND WindowAt(int index);
int WindowCount();

// Message translation: appends the messages one SDL event stands for to the queue.
void TranslateEvent(const SDL_Event& event);
// Queues a message; false when the ring is full.
bool QueueMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Drops every queued message of a window that is going away.
void DropMessagesOf(HWND hwnd);
// Virtual keys from and to SDL key codes; 0 / SDLK_UNKNOWN when unknown.
BYTE VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode);
SDL_Keycode SdlKeyFromVirtualKey(BYTE vk);
// A window is going away: a context current on it is made not current.
void ForgetContextsOf(HWND hwnd);
// Sets SDL's GL attributes to the layer's one pixel format (before a window or context is made).
void SetPixelFormatAttributes();
// Applies the cursor display counter to a freshly opened display.
void ApplyCursorVisibility();
} // namespace platform

template <typename F> void platform::ForEachWindow(F f)
{
    for (int i = 0; i < WindowCount(); ++i)
        f(WindowAt(i));
}
