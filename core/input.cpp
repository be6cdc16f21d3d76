// The input state's message table and the cursor calls.
#include "core/input.h"

#include "platform/cursor.h"

// Keeps one shared picture of keys, mouse buttons and cursor, built from the window messages given
// to OnMessage. Held state follows down and up messages, while key presses stay latched until
// EndFrame clears them, so EndFrame must come after the frame's readers.
CInput& CInput::Instance()
{
    static CInput input;
    return input;
}

LRESULT CInput::OnMessage(HWND /*hwnd*/, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    // Polled on every message, whatever its type, in screen coordinates; a failed call keeps the
    // last position.
    POINT p;
    if (::GetCursorPos(&p))
    {
        mouseX = static_cast<float>(p.x);
        mouseY = static_cast<float>(p.y);
    }
    switch (message)
    {
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (wParam < static_cast<WPARAM>(kKeyCount)) // virtual keys are 0-255; anything else is no key
        {
            keys[wParam] = message == WM_KEYDOWN;
            // Key-up leaves this latch set, so a tap that starts and ends within one frame is
            // still seen.
            if (message == WM_KEYDOWN && framesRunning)
                pressed[wParam] = true;
        }
        break;
    case WM_LBUTTONDOWN:
        mouseButtons[0] = true;
        break;
    case WM_LBUTTONUP:
        mouseButtons[0] = false;
        break;
    case WM_RBUTTONDOWN:
        mouseButtons[1] = true;
        break;
    case WM_RBUTTONUP:
        mouseButtons[1] = false;
        break;
    case WM_MBUTTONDOWN:
        mouseButtons[2] = true;
        break;
    case WM_MBUTTONUP:
        mouseButtons[2] = false;
        break;
    default:
        break;
    }
    return 0;
}

bool CInput::IsMouseButtonDown(int button) const
{
    return button >= 0 && button < kMouseButtonCount && mouseButtons[button];
}

// The button then reads as up until its next down message, even if still physically held.
void CInput::ReleaseMouseButton(int button)
{
    if (button >= 0 && button < kMouseButtonCount)
        mouseButtons[button] = false;
}

// The leading :: reaches the platform's function; without it the method would call itself.
void CInput::SetCursorPos(int x, int y)
{
    ::SetCursorPos(x, y);
}

void CInput::ShowCursor(bool show)
{
    ::ShowCursor(show);
}

void CInput::EndFrame()
{
    for (bool& p : pressed)
        p = false;
}

void CInput::Reset()
{
    EndFrame();
    framesRunning = true;
    for (bool& k : keys)
        k = false;
    for (bool& b : mouseButtons)
        b = false;
    mouseX = 0.0f;
    mouseY = 0.0f;
}
