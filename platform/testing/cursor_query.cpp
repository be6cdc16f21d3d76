// The system cursor's visibility as SDL holds it for the window system.
#include "platform/testing/cursor_query.h"

#include "platform/sdl_platform.h"

bool IsSystemCursorShown()
{
    return platform::VideoOpen() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}
