// The GL test context: window, pixel format, legacy context, GLEW and the debug callback.
#include "support/gl_test_context.h"

#include "platform/gl_context.h"
#include "platform/message_queue.h"
#include "platform/window.h"

#include <GL/glew.h>

#include <cstdio>

namespace
{
LRESULT TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        return 0; // the test decides when the window goes
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The user pointer is the context object passed at registration, so the messages reach the
// instance that owns the GL context.
void GLAPIENTRY DebugCallback(GLenum /*source*/, GLenum type, GLuint /*id*/, GLenum /*severity*/,
                              GLsizei /*length*/, const GLchar* message, const void* user)
{
    static_cast<GLTestContext*>(const_cast<void*>(user))->OnDebugMessage(type, message);
}

// Numbers the window classes, so that several contexts in one process do not register the same
// name.
int g_classCounter = 0;
} // namespace

// Each step that fails stores its reason in failure and returns, and the destructor copes with
// whatever exists by then. hglrc is set only after GLEW has loaded, so a non-null hglrc means the
// GL functions can be called.
GLTestContext::GLTestContext(int w, int h, bool visible) : width(w), height(h)
{
    className = "GLTestWindowClass" + std::to_string(++g_classCounter);
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(WNDCLASSEX);
    // The window keeps one device context for its whole life, so the pixel format and the GL
    // context stay tied to hdc.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = className.c_str();
    if (!RegisterClassEx(&wc))
    {
        failure = "RegisterClassEx failed";
        return;
    }
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    RECT r{0, 0, width, height};
    // Grows the rectangle by the frame so that the client area gets exactly width x height. With a
    // 3-pixel border and 26 pixels above, left and top become -3 and -26, the window goes to 47,
    // 24 and its client area starts at 50, 50.
    AdjustWindowRectEx(&r, style, false, 0);
    hwnd = CreateWindowEx(0, className.c_str(), "GL test", style, 50 + r.left, 50 + r.top, r.right - r.left,
                          r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    if (!hwnd)
    {
        failure = std::string("CreateWindowEx failed: ") + GetPlatformError();
        return;
    }
    if (visible)
        ShowWindow(hwnd, SW_SHOW);
    hdc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    const int format = ChoosePixelFormat(hdc, &pfd);
    // The pixel format must be set before wglCreateContext and can be set only once for a window.
    if (!format || !SetPixelFormat(hdc, format, &pfd))
    {
        failure = "no pixel format";
        return;
    }
    HGLRC context = wglCreateContext(hdc);
    if (!context || !wglMakeCurrent(hdc, context))
    {
        failure = std::string("no OpenGL context: ") + GetPlatformError();
        if (context)
            wglDeleteContext(context);
        return;
    }
    glewExperimental = GL_TRUE;
    // GLEW looks up the entry points through the current context, so this has to follow
    // wglMakeCurrent.
    const GLenum glew = glewInit();
    if (glew != GLEW_OK)
    {
        failure = std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
        wglMakeCurrent(nullptr, nullptr);
        // hglrc is still unset here, so the destructor would not delete this context.
        wglDeleteContext(context);
        return;
    }
    hglrc = context;
    glGetError(); // GLEW's probing may leave an error behind

    if (GLEW_KHR_debug || GLEW_VERSION_4_3)
    {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output runs the callback inside the GL call that caused it, so errors is
        // already filled when that call returns and needs no lock.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(DebugCallback, this);
        // Turns on messages of every kind and severity; OnDebugMessage then keeps only the errors.
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        debugOutput = true;
    }
    else if (GLEW_ARB_debug_output)
    {
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB);
        glDebugMessageCallbackARB(DebugCallback, this);
        glDebugMessageControlARB(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        debugOutput = true;
    }
    glViewport(0, 0, width, height);
}

GLTestContext::~GLTestContext()
{
    if (hglrc)
    {
        if (debugOutput)
        {
            // Must make the same choice as the constructor. The callback is removed while the
            // context is still current, because it holds a pointer to this object.
            if (GLEW_KHR_debug || GLEW_VERSION_4_3)
                glDebugMessageCallback(nullptr, nullptr);
            else
                glDebugMessageCallbackARB(nullptr, nullptr);
        }
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(hglrc);
    }
    if (hwnd)
    {
        // The order matters: the device context goes before its window, and the class can be
        // unregistered only when no window uses it.
        ReleaseDC(hwnd, hdc);
        DestroyWindow(hwnd);
    }
    UnregisterClass(className.c_str(), GetModuleHandle(nullptr));
}

void GLTestContext::OnDebugMessage(unsigned type, const char* message)
{
    // Performance hints, notices and other kinds are dropped, so a non-empty errors list means a
    // real GL error.
    if (type != GL_DEBUG_TYPE_ERROR)
        return;
    errors.push_back(message ? message : "");
    std::fprintf(stderr, "GL error: %s\n", message ? message : "");
}

int GLTestContext::DrainGLErrors()
{
    int count = 0;
    // The limit ends the loop when glGetError keeps reporting an error, as it may without a
    // current context; the result is then 64.
    while (glGetError() != GL_NO_ERROR && count < 64)
        ++count;
    return count;
}

// Returns RGBA bytes, 4 per pixel, with y counted from the bottom as GL does, so the first row is
// the lowest one. Without a context or with an empty area the result is an empty vector.
std::vector<std::uint8_t> GLTestContext::ReadPixels(int x, int y, int w, int h) const
{
    if (!hglrc || w <= 0 || h <= 0)
        return {};
    std::vector<std::uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the back buffer, so call this before Swap, which leaves that buffer's content
    // undefined.
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::array<std::uint8_t, 4> GLTestContext::Pixel(int x, int y) const
{
    const std::vector<std::uint8_t> p = ReadPixels(x, y, 1, 1);
    // A failed read gives four zeros, which cannot be told from a transparent black pixel.
    if (p.size() != 4)
        return {0, 0, 0, 0};
    return {p[0], p[1], p[2], p[3]};
}

void GLTestContext::Swap()
{
    SwapBuffers(hdc);
}
