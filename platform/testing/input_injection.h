// Synthesised input for tests and tools: each call pushes one device or window event into the same
// system queue the real devices feed, so it comes out of PeekMessage translated exactly like a real one.
#pragma once

#include "platform/win_types.h"

// A key of virtual-key code vk pressed (down) or released; repeat marks an auto-repeat press; alt
// holds the Alt key. False for a key the layer does not know or an unknown window.
bool InjectKey(HWND hwnd, BYTE vk, bool down, bool repeat = false, bool alt = false);
// Mouse button 0 left, 1 right, 2 middle at client position (x, y).
bool InjectMouseButton(HWND hwnd, int button, bool down, int x, int y);
// Cursor moved to client position (x, y).
bool InjectMouseMove(HWND hwnd, int x, int y);

enum class InjectedWindowEvent
{
    Minimized,
    Restored,
    FocusGained,
    FocusLost,
    CloseRequested, // the window manager's close button
};
bool InjectWindowEvent(HWND hwnd, InjectedWindowEvent event);
// A termination request for the whole program (as SIGINT/SIGTERM give): every window gets WM_CLOSE.
bool InjectQuitRequest();
