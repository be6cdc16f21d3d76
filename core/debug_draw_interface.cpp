// The global debug-drawing pointer, null until the subsystems install the renderer's drawer.
#include "core/debug_draw_interface.h"

IXQADebugDraw* g_pDebugDraw = nullptr;
