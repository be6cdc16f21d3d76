// The message queue of the platform layer: device and window events of SDL become messages with the
// numbers of win_types.h (keys with auto-repeat, mouse, close, minimise/restore, focus), posted
// messages and the quit request. Used by the application window's loop and by tests.
#pragma once

#include "platform/win_types.h"

// Takes the first waiting message for hwnd (null: any window and thread messages) whose id lies in
// [filterMin, filterMax] (both 0: any). WM_QUIT comes once nothing else is waiting. False when none.
bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Posts WM_CHAR (WM_SYSCHAR) for a key-down of a key that types a character.
bool TranslateMessage(const MSG* msg);
// Calls the window procedure of msg->hwnd; 0 for thread messages and unknown windows.
LRESULT DispatchMessage(const MSG* msg);
// Blocks until a new message can be taken (returns at once when one is already waiting).
bool WaitMessage();
// WM_QUIT with wParam exitCode is taken once the queue is otherwise empty.
void PostQuitMessage(int exitCode);
// Appends a message to the queue (hwnd null: a thread message). False when the queue is full.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Default handling: WM_NCCREATE accepts, WM_CLOSE destroys the window, WM_SYSCOMMAND SC_CLOSE sends
// WM_CLOSE, SC_MINIMIZE/SC_RESTORE minimise/restore, Alt+F4 sends SC_CLOSE; everything else 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
