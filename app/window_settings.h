// The demo window's styles and its OpenGL context request, shared with the start-up floor program
// (bench/startup_floor.cpp), which must open the same window and context to be a fair floor.
#pragma once

#include "platform/gl_context.h"
#include "platform/window.h"

// A fixed-size framed window with a minimise box, no maximise box and no sizing border.
constexpr DWORD kWindowStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

// The requested context: OpenGL 3.3, core profile, forward compatible.
constexpr int attribListGL33[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                                  3,
                                  WGL_CONTEXT_MINOR_VERSION_ARB,
                                  3,
                                  WGL_CONTEXT_FLAGS_ARB,
                                  WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
                                  WGL_CONTEXT_PROFILE_MASK_ARB,
                                  WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                                  0};
