// CInput: which keys (by virtual-key code) and mouse buttons are down and where the cursor is, fed by
// the application window with every message it receives; cursor moving and hiding for the camera.
// One process-wide object; used by the window loop, the demo's frame and the free-look camera.
#pragma once

#include "platform/win_types.h"

class CInput
{
public:
    static const int kKeyCount = 256;
    static const int kMouseButtonCount = 3; // 0 left, 1 right, 2 middle

    // Created on the first call with everything up and the cursor at (0, 0).
    static CInput& Instance();

    // Refreshes the cursor position from the system (for every message), then records key and button
    // changes (WM_KEYDOWN/UP, WM_[LRM]BUTTONDOWN/UP). Always returns 0.
    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The key's entry in the table: down now.
    bool IsKeyDown(BYTE key) const { return keys[key]; }
    // What a frame tests: down now, or went down since the last EndFrame. A tap whose press and
    // release were both handled before the frame (a slow frame or start-up) still counts once.
    bool IsKeyDownForFrame(BYTE key) const { return keys[key] || pressed[key]; }
    // Once per frame, after it: the presses that frame saw are spent.
    void EndFrame();
    // Whether frames run (false while the window is minimised). While they do not, a press is not
    // kept for a later frame: only a key still down when frames resume counts. True at creation.
    void SetFramesRunning(bool running) { framesRunning = running; }
    // Marks a key up (and its press spent), so that a held key acts once (until its next
    // auto-repeat or press).
    void ReleaseKey(BYTE key)
    {
        keys[key] = false;
        pressed[key] = false;
    }
    void PressKey(BYTE key) { keys[key] = true; }

    // Out-of-range indices read as up and are ignored.
    bool IsMouseButtonDown(int button) const;
    void ReleaseMouseButton(int button);

    // Last cursor position in screen pixels.
    float GetMouseX() const { return mouseX; }
    float GetMouseY() const { return mouseY; }

    // Moves the system cursor to screen pixel (x, y).
    void SetCursorPos(int x, int y);
    // Shows or hides the system cursor; the system counts, so every hide needs a matching show.
    void ShowCursor(bool show);

    // Everything up, the cursor at (0, 0) and frames running again (tests use it; the program never
    // needs it).
    void Reset();

    CInput(const CInput&) = delete; // one input state per process
    CInput& operator=(const CInput&) = delete;

private:
    CInput() = default;

    bool keys[kKeyCount] = {};
    bool pressed[kKeyCount] = {}; // went down (WM_KEYDOWN) since the last EndFrame, while frames ran
    bool framesRunning = true;    // presses are latched into pressed only while true
    bool mouseButtons[kMouseButtonCount] = {};
    float mouseX = 0.0f; // screen pixels
    float mouseY = 0.0f;
};
