// Device contexts, pixel formats and OpenGL contexts of the platform layer (on SDL2's GL support):
// a legacy compatibility-profile context from wglCreateContext and versioned contexts from
// wglCreateContextAttribsARB, buffer swapping and the swap interval. Used by the application window
// and the GL test helper. OpenGL entry points themselves come from GLEW.
#pragma once

#include "platform/win_types.h"

// The window's own device context (one per window); null for an unknown window.
HDC GetDC(HWND hwnd);
// Returns 1 when hdc belongs to hwnd. The context stays valid while the window lives.
int ReleaseDC(HWND hwnd, HDC hdc);

// Index (from 1) of the offered format closest to the request; 0 when none fits (no OpenGL or window
// support, colour-index type). The layer offers one format: double-buffered RGBA, 8 bits per colour
// channel, 24-bit depth and 8-bit stencil.
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd);
// Sets the format of hdc once; false for an invalid index or a different second format.
bool SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd);
// Fills *pfd with the description of format; returns the number of formats, 0 for an invalid index.
int DescribePixelFormat(HDC hdc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC hdc);

// A legacy (compatibility-profile) context for hdc's window; not made current. Null when the pixel
// format is not set or the driver refuses (GetPlatformError says why).
HGLRC wglCreateContext(HDC hdc);
// Makes hglrc current on hdc's window; (null, null) makes no context current.
bool wglMakeCurrent(HDC hdc, HGLRC hglrc);
// Deletes a context (made not current first when it is current).
bool wglDeleteContext(HGLRC hglrc);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();

// A context with the attribute list (name, value pairs ending with 0: WGL_CONTEXT_*); the current
// context stays current. share must be null. Null when the driver cannot give that version or profile.
HGLRC wglCreateContextAttribsARB(HDC hdc, HGLRC share, const int* attribList);
// Swap interval of the current context (1: wait for vertical sync); false when the driver offers no
// swap control, and nothing changes then.
bool wglSwapIntervalEXT(int interval);
int wglGetSwapIntervalEXT();

// Presents the back buffer of hdc's window.
bool SwapBuffers(HDC hdc);
