// What the system shows of the cursor, for tests: whether it is visible, as the window system has
// it (not the display counter that decides it). Tests only, like the rest of this folder.
#pragma once

// True while a display is open and the system cursor is shown; false when it is hidden or there
// is no display.
bool IsSystemCursorShown();
