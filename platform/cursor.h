// The system cursor in screen pixels: position, warping and the show/hide display counter.
// Used by the input state and the free-look camera.
#pragma once

#include "platform/win_types.h"

// Cursor position in screen pixels; false (point unchanged) while no display is open.
bool GetCursorPos(POINT* point);
// Moves the cursor to screen pixel (x, y); false while no display is open.
bool SetCursorPos(int x, int y);
// Adds one (show) or subtracts one (hide) from the display counter and returns the new count; the
// cursor is visible while the count is >= 0. Every hide needs a matching show.
int ShowCursor(bool show);
