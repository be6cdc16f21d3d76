// The virtual-key numbers the engine tests keys with: the platform's Win32 codes (Escape 27, F2 113,
// 'W' 87, ...), which its messages carry in wParam. Code above the platform layer includes this one.
#pragma once

#include "platform/virtual_keys.h"
