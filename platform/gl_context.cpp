// Device contexts and OpenGL contexts on SDL2. A context is created for its window with the layer's
// one pixel format; creating a context never changes which context is current.
#include "platform/gl_context.h"

#include "platform/list_window_internal.h"
#include "platform/sdl_platform.h"
#include "platform/startup_report.h"
#include "platform/window.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Carries the WGL-style calls over to SDL. A device context is a member of its window, so a handle
// is checked by going back to that window, and a pixel format must be set on it before a context
// can be created or made current. Created contexts are kept in one shared list, next to the record
// of which context and device context are current. Each context holds one use of the video system
// from creation to deletion. Swapping requires a context that is current on the same window.
struct ContextState
{
    // Owns the contexts. A handle is the address of the heap object, so it stays valid when the
    // vector grows.
    std::vector<std::unique_ptr<PlatformGLContext>> contexts;
    HGLRC current = nullptr; // not owned
    // Set and cleared together with current: either both are null or both are set.
    HDC currentDC = nullptr; // not owned
};

ContextState& GetContexts()
{
    static ContextState state;
    return state;
}

const int kFormatCount = 1;

// The one offered format; the window's visual was chosen for it when the window was created.
PIXELFORMATDESCRIPTOR OfferedFormat()
{
    // The shifts describe a pixel as 0xRRGGBB. Colour, depth and stencil sizes must agree with
    // those requested in SetPixelFormatAttributes.
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cRedBits = 8;
    pfd.cRedShift = 16;
    pfd.cGreenBits = 8;
    pfd.cGreenShift = 8;
    pfd.cBlueBits = 8;
    pfd.cBlueShift = 0;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// The live window hdc belongs to, or null.
HWND WindowOf(HDC hdc)
{
    // The address test accepts only the device context embedded in the window; a copy of the
    // structure is refused.
    if (!hdc || !IsWindow(hdc->window) || &hdc->window->dc != hdc)
        return nullptr;
    return hdc->window;
}

bool IsContext(HGLRC hglrc)
{
    if (!hglrc)
        return false;
    // Compares addresses without reading through the handle, so one that is already deleted is
    // simply not found.
    for (auto& c : GetContexts().contexts)
        if (c.get() == hglrc)
            return true;
    return false;
}

// Creates an SDL context for the window with the attributes already set, then puts the previously
// current context back (SDL makes a new context current).
HGLRC CreateContextFor(HWND hwnd)
{
    // This use of the video system is given back below on failure, otherwise by wglDeleteContext.
    if (!platform::AcquireVideo())
        return nullptr;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext created = SDL_GL_CreateContext(hwnd->sdl);
    if (!created)
    {
        // The SDL error text is taken before the clean-up calls, which could replace it.
        platform::SetError(std::string("the OpenGL context could not be created (") + SDL_GetError() + ")");
        SDL_GL_ResetAttributes();
        platform::ReleaseVideo();
        return nullptr;
    }
    // With no previous context both arguments are null, which leaves none current. Either way the
    // recorded current context remains right without an update.
    SDL_GL_MakeCurrent(previous ? previousWindow : nullptr, previous);
    SDL_GL_ResetAttributes();
    auto context = std::make_unique<PlatformGLContext>();
    context->sdl = created;
    context->window = hwnd;
    // Taken before the move, after which the local pointer is null.
    HGLRC handle = context.get();
    GetContexts().contexts.push_back(std::move(context));
    return handle;
}

} // namespace

void platform::SetPixelFormatAttributes()
{
    // Starts from SDL's defaults so that a version or profile requested earlier does not carry
    // over.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

HDC GetDC(HWND hwnd)
{
    // Nothing is allocated: repeated calls return the same pointer, and ReleaseDC has nothing to
    // free.
    return IsWindow(hwnd) ? &hwnd->dc : nullptr;
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    return (WindowOf(hdc) && hdc->window == hwnd) ? 1 : 0;
}

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd)
{
    if (!WindowOf(hdc) || !pfd || pfd->nSize != sizeof(PIXELFORMATDESCRIPTOR))
        return 0;
    // Only these two flags and the RGBA type decide; a request for other colour or depth sizes
    // still gets format 1.
    const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if ((pfd->dwFlags & needed) != needed || pfd->iPixelType != PFD_TYPE_RGBA)
        return 0;
    return 1;
}

bool SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* /*pfd*/)
{
    if (!WindowOf(hdc) || format < 1 || format > kFormatCount)
        return false;
    // 0 means not chosen yet. Once set, a format can be set again but not exchanged for another.
    if (hdc->pixelFormat != 0 && hdc->pixelFormat != format)
        return false;
    hdc->pixelFormat = format;
    return true;
}

int DescribePixelFormat(HDC hdc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd)
{
    if (!WindowOf(hdc) || format < 1 || format > kFormatCount)
        return 0;
    // Without a large enough descriptor the count is still returned, so a caller can ask just for
    // the number of formats.
    if (pfd && bytes >= sizeof(PIXELFORMATDESCRIPTOR))
        *pfd = OfferedFormat();
    return kFormatCount;
}

int GetPixelFormat(HDC hdc)
{
    return WindowOf(hdc) ? hdc->pixelFormat : 0;
}

HGLRC wglCreateContext(HDC hdc)
{
    HWND hwnd = WindowOf(hdc);
    if (!hwnd || hdc->pixelFormat == 0)
    {
        platform::SetError("no pixel format is set on the device context");
        return nullptr;
    }
    platform::SetPixelFormatAttributes();
    // Must follow SetPixelFormatAttributes, whose reset would wipe it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    return CreateContextFor(hwnd);
}

HGLRC wglCreateContextAttribsARB(HDC hdc, HGLRC share, const int* attribList)
{
    HWND hwnd = WindowOf(hdc);
    if (!hwnd || hdc->pixelFormat == 0 || share)
    {
        platform::SetError("invalid device context or shared context");
        return nullptr;
    }
    // Values for attributes the list omits. The core default has no effect until a version of at
    // least 3.2 is requested.
    int major = 1, minor = 0, flags = 0, profile = WGL_CONTEXT_CORE_PROFILE_BIT_ARB;
    // Name and value pairs ended by a 0 name; a null list keeps the defaults. Major 3, minor 3, 0
    // takes two passes and gives 3.3.
    for (const int* a = attribList; a && a[0] != 0; a += 2)
    {
        switch (a[0])
        {
        case WGL_CONTEXT_MAJOR_VERSION_ARB:
            major = a[1];
            break;
        case WGL_CONTEXT_MINOR_VERSION_ARB:
            minor = a[1];
            break;
        case WGL_CONTEXT_FLAGS_ARB:
            flags = a[1];
            break;
        case WGL_CONTEXT_PROFILE_MASK_ARB:
            profile = a[1];
            break;
        case WGL_CONTEXT_LAYER_PLANE_ARB:
            if (a[1] != 0)
                return nullptr;
            break;
        default:
            platform::SetError("unknown context attribute");
            return nullptr;
        }
    }
    platform::SetPixelFormatAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    int sdlFlags = 0;
    if (flags & WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB)
        sdlFlags |= SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG;
    if (flags & WGL_CONTEXT_DEBUG_BIT_ARB)
        sdlFlags |= SDL_GL_CONTEXT_DEBUG_FLAG;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, sdlFlags);
    // Profiles exist from 3.2 on; earlier versions are always compatibility contexts.
    const bool versioned = major > 3 || (major == 3 && minor >= 2);
    // 3.3 with the core bit gives a core context; 3.1 with it, or 3.3 without it, gives a
    // compatibility one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        (versioned && (profile & WGL_CONTEXT_CORE_PROFILE_BIT_ARB))
                            ? SDL_GL_CONTEXT_PROFILE_CORE
                            : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    return CreateContextFor(hwnd);
}

bool wglMakeCurrent(HDC hdc, HGLRC hglrc)
{
    ContextState& s = GetContexts();
    // A null context releases the current one; hdc is ignored and the call succeeds even when
    // video is closed.
    if (!hglrc)
    {
        if (platform::VideoOpen())
            SDL_GL_MakeCurrent(nullptr, nullptr);
        s.current = nullptr;
        s.currentDC = nullptr;
        return true;
    }
    HWND hwnd = WindowOf(hdc);
    if (!hwnd || hdc->pixelFormat == 0 || !IsContext(hglrc))
        return false;
    if (SDL_GL_MakeCurrent(hwnd->sdl, hglrc->sdl) != 0)
    {
        platform::SetError(std::string("the OpenGL context could not be made current (") + SDL_GetError() +
                           ")");
        return false;
    }
    // Recorded only after SDL has succeeded, so a failed call leaves the earlier pair in place.
    s.current = hglrc;
    s.currentDC = hdc;
    return true;
}

bool wglDeleteContext(HGLRC hglrc)
{
    ContextState& s = GetContexts();
    if (!IsContext(hglrc))
        return false;
    platform::ListWindowContextGone(hglrc); // the list windows' GPU objects live in it
    // Released before the object goes, or current would point to freed memory.
    if (s.current == hglrc)
        wglMakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(hglrc->sdl);
    // The search cannot fail, since IsContext found the handle above. Erasing frees the object, so
    // its SDL context has to be deleted first.
    s.contexts.erase(
        std::find_if(s.contexts.begin(), s.contexts.end(), [&](auto& c) { return c.get() == hglrc; }));
    // Matches the AcquireVideo in CreateContextFor, and comes last because the SDL calls above
    // need video.
    platform::ReleaseVideo();
    return true;
}

HGLRC wglGetCurrentContext()
{
    return GetContexts().current;
}

HDC wglGetCurrentDC()
{
    return GetContexts().currentDC;
}

void platform::ForgetContextsOf(HWND hwnd)
{
    platform::ListWindowOwnerGone(hwnd);
    ContextState& s = GetContexts();
    // The recorded device context lies inside the window, so it must not outlive it.
    if (s.currentDC && s.currentDC->window == hwnd)
        wglMakeCurrent(nullptr, nullptr);
    // The contexts themselves stay in the list and still need wglDeleteContext; they merely lose
    // their window.
    for (auto& c : s.contexts)
        if (c->window == hwnd)
            c->window = nullptr;
}

bool wglSwapIntervalEXT(int interval)
{
    // The interval belongs to the current context, so without one there is nothing to set.
    if (!GetContexts().current)
        return false;
    return SDL_GL_SetSwapInterval(interval) == 0;
}

int wglGetSwapIntervalEXT()
{
    return GetContexts().current ? SDL_GL_GetSwapInterval() : 0;
}

bool SwapBuffers(HDC hdc)
{
    HWND hwnd = WindowOf(hdc);
    ContextState& s = GetContexts();
    // Some context must be current on this very window; otherwise nothing is drawn or swapped.
    if (!hwnd || !s.currentDC || s.currentDC->window != hwnd)
        return false;
    DrawListWindows(hwnd); // the list windows go over the finished frame
    SDL_GL_SwapWindow(hwnd->sdl);
    NoteBufferSwap();
    return true;
}
