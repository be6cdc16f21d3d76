// The system cursor on SDL2: global mouse state, warping, and the show/hide display counter.
#include "platform/cursor.h"

#include "platform/sdl_platform.h"

namespace
{
int& DisplayCount()
{
    static int count = 0; // visible while >= 0
    return count;
}
} // namespace

void platform::ApplyCursorVisibility()
{
    SDL_ShowCursor(DisplayCount() >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

bool GetCursorPos(POINT* point)
{
    if (!point || !platform::VideoOpen())
        return false;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    point->x = x;
    point->y = y;
    return true;
}

bool SetCursorPos(int x, int y)
{
    if (!platform::VideoOpen())
        return false;
    return SDL_WarpMouseGlobal(x, y) == 0;
}

int ShowCursor(bool show)
{
    int& count = DisplayCount();
    count += show ? 1 : -1;
    if (platform::VideoOpen())
        platform::ApplyCursorVisibility();
    return count;
}
