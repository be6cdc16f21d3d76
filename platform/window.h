// Window classes and windows of the platform layer (on SDL2): registration, a fixed-size framed window
// at a given client size and screen position, its user-data slot, showing and focus. Used by the
// application window and the GL test helper. While any window exists the screen saver and monitor
// power-down are inhibited.
#pragma once

#include "platform/win_types.h"

// The program's module; any name gives the same handle.
HINSTANCE GetModuleHandle(const char* moduleName);
// Stock icon and cursor handles (IDI_APPLICATION, IDC_ARROW); null for unknown ids.
HICON LoadIcon(HINSTANCE instance, int id);
HCURSOR LoadCursor(HINSTANCE instance, int id);

// Registers a class by name; 0 when the record is invalid (size, procedure, name) or the name is taken.
ATOM RegisterClassEx(const WNDCLASSEX* wndClass);
// False when the class is unknown or still has windows.
bool UnregisterClass(const char* className, HINSTANCE instance);

// Creates a hidden window (shown at once with WS_VISIBLE). Sends WM_NCCREATE and WM_CREATE with a
// CREATESTRUCT whose lpCreateParams is param; x, y, width, height are the outer window rectangle in
// screen pixels. Null when the class is unknown, the display cannot be opened (GetPlatformError says
// why) or WM_NCCREATE/WM_CREATE refuse.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY and WM_NCDESTROY, then destroys the window; its queued messages are dropped.
bool DestroyWindow(HWND hwnd);
// True while hwnd is a live window of this layer.
bool IsWindow(HWND hwnd);

// Grows a client rectangle to the outer rectangle of a window with these styles (frame, caption).
bool AdjustWindowRectEx(RECT* rect, DWORD style, bool menu, DWORD exStyle);
// Moves and sizes the outer rectangle (screen pixels); sends WM_MOVE and WM_SIZE.
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
// (0, 0, client width, client height).
bool GetClientRect(HWND hwnd, RECT* rect);
// Outer rectangle in screen pixels.
bool GetWindowRect(HWND hwnd, RECT* rect);
// Client coordinates to screen pixels and back.
bool ClientToScreen(HWND hwnd, POINT* point);
bool ScreenToClient(HWND hwnd, POINT* point);

// SW_SHOW, SW_HIDE, SW_MINIMIZE, SW_RESTORE, ...; returns whether the window was visible before.
bool ShowWindow(HWND hwnd, int command);
// Sends WM_PAINT once.
bool UpdateWindow(HWND hwnd);
// Raises the window and asks for the keyboard focus.
bool SetForegroundWindow(HWND hwnd);
// Gives the window the keyboard focus; returns the window that had it (null when unknown).
HWND SetFocus(HWND hwnd);
// True while minimised.
bool IsIconic(HWND hwnd);
bool SetWindowText(HWND hwnd, const char* text);

// The window's user-data slot (GWL_USERDATA); returns the previous value. Other indices hold nothing.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);

// Text of the layer's last failure (display, window or context), empty when none.
const char* GetPlatformError();
