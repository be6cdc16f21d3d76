// The application window: creation, OpenGL set-up, the message-and-frame loop and the release order.
#include "app/gl_window.h"

#include "core/config.h"
#include "core/input.h"
#include "core/log.h"
#include "app/subsystems.h"
#include "app/window_settings.h"
#include "assets/model_manager.h"
#include "demo/scene.h"
#include "platform/file_io.h"
#include "platform/gl_context.h"
#include "platform/message_queue.h"
#include "platform/termination.h"
#include "core/virtual_keys.h"
#include "platform/window.h"
#include "render/renderer.h"

#include <GL/glew.h>

namespace
{
const char* kClassName = "GLWindowClass";
const int kScreenOffset = 100; // the client area's top-left corner in screen pixels
} // namespace

GLWindow::GLWindow()
{
    // The timer member has started counting; active is true.
    CConfig::Instance().Load();
    hInstance = GetModuleHandle(nullptr);
    wndClass.cbSize = sizeof(WNDCLASSEX);
    wndClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    wndClass.lpfnWndProc = StaticWndProc;
    wndClass.cbClsExtra = 0;
    wndClass.cbWndExtra = 0;
    wndClass.hInstance = hInstance;
    wndClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wndClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wndClass.hbrBackground = nullptr;
    wndClass.lpszMenuName = nullptr;
    wndClass.lpszClassName = kClassName;
    wndClass.hIconSm = nullptr;
}

GLWindow::~GLWindow() = default;

LRESULT GLWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

void GLWindow::OnInit() {}

int GLWindow::Run()
{
    // From here SIGINT/SIGTERM close the window (also while the scene loads) instead of killing.
    InstallTerminationHandlers();
    int result = 1;
    if (Create())
    {
        // Only now: opening the display (in Create) may fork a helper process, whose child would
        // block for good on any lock a worker thread held at that moment.
        ReadAhead();
        InitGL();
        // Without a scene (a failed device context, pixel format or context) no frame may run.
        if (HasScene())
        {
            OnInit();
            result = MessageLoop();
        }
    }
    else
    {
        CLog::Instance().Error("Nelze vytvořit okno: %s", GetPlatformError());
    }
    Release();
    return result;
}

bool GLWindow::Create()
{
    if (!RegisterClassEx(&wndClass))
        return false;
    hwnd = CreateWindowEx(kWindowExStyle, kClassName, title, kWindowStyle, 0, 0, 0, 0, nullptr, nullptr,
                          hInstance, this);
    if (!hwnd)
    {
        UnregisterClass(kClassName, hInstance);
        return false;
    }
    const CConfig& config = CConfig::Instance();
    RECT rect{0, 0, config.width, config.height};
    AdjustWindowRectEx(&rect, kWindowStyle, false, kWindowExStyle);
    MoveWindow(hwnd, rect.left + kScreenOffset, rect.top + kScreenOffset, rect.right - rect.left,
               rect.bottom - rect.top, true);
    return true;
}

void GLWindow::InitGL()
{
    CLog& log = CLog::Instance();
    hdc = GetDC(hwnd);
    if (!hdc)
    {
        log.Error("Nelze vytvořit kontext zařízení OpenGL!");
        return;
    }

    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(CConfig::Instance().bpp & 0xFF);
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(hdc, &pfd);
    if (!SetPixelFormat(hdc, format, &pfd))
    {
        log.Error("Nelze nastavit PixelFormat.");
        return;
    }

    hglrcBootstrap = wglCreateContext(hdc);
    if (!hglrcBootstrap || !wglMakeCurrent(hdc, hglrcBootstrap))
    {
        log.Error("Nelze aktivovat renderovací kontext OpenGL!");
        return;
    }

    // Without GLEW every OpenGL entry point beyond 1.1 would be a null pointer: stop here, no scene.
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    if (glew != GLEW_OK)
    {
        log.Error("GLEW: %s", reinterpret_cast<const char*>(glewGetErrorString(glew)));
        return;
    }

    // Requested and kept, never made current: everything draws on the bootstrap context.
    hglrc = wglCreateContextAttribsARB(hdc, nullptr, attribListGL33);
    if (!hglrc)
        log.Error("Nelze vytvorit OpenGL 3.3 kontext!");

    InitSubsystems();
    subsystemsStarted = true;
    // The window keeps its client size in range; the renderer draws over the size it really got.
    RECT client{};
    if (GetClientRect(hwnd, &client))
        CRenderer::Instance().SetViewport(client.right - client.left, client.bottom - client.top);

    CreateScene();

    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);

    GetCurrentDirectory(CConfig::kDirSize, CConfig::Instance().workingDir);
    EnableVSync();
}

void GLWindow::ReadAhead()
{
    CScene::ReadAhead();
}

void GLWindow::CreateScene()
{
    scene = new CScene(timer);
    scene->Init();
}

void GLWindow::FrameScene()
{
    scene->Frame();
}

void GLWindow::DestroyScene()
{
    delete scene;
    scene = nullptr;
}

int GLWindow::MessageLoop()
{
    MSG msg{};
    UpdateWindow(hwnd);
    CInput& input = CInput::Instance();
    input.SetFramesRunning(active); // in step with the window from the first message on
    for (;;)
    {
        // Every waiting message before the frame.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
                return static_cast<int>(msg.wParam);
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (active)
        {
            timer.Start();
            // Escape is a normal end: exit status 0, whatever the last message carried. A tap
            // pressed and released since the last frame counts too.
            if (input.IsKeyDownForFrame(VK_ESCAPE))
                return 0;
            CRenderer::Instance().Clear();
            if (HasScene())
                FrameScene();
            SwapBuffers(hdc);
            timer.Stop();
            input.EndFrame();
        }
        else
        {
            WaitMessage();
        }
    }
}

void GLWindow::Release()
{
    if (hdc)
    {
        wglMakeCurrent(nullptr, nullptr);
        if (hglrc)
        {
            wglDeleteContext(hglrc);
            hglrc = nullptr;
        }
        if (hglrcBootstrap)
        {
            wglDeleteContext(hglrcBootstrap);
            hglrcBootstrap = nullptr;
        }
        ReleaseDC(hwnd, hdc);
        hdc = nullptr;
    }
    if (hwnd)
    {
        DestroyWindow(hwnd);
        hwnd = nullptr;
    }
    UnregisterClass(kClassName, hInstance);
    DestroyScene();
    // Services that never started hold nothing, and releasing them would make their GPU objects
    // without a context; the log's End banner is written in every case.
    if (subsystemsStarted)
    {
        ReleaseSubsystems();
        subsystemsStarted = false;
    }
    else
    {
        CModelManager::Instance().DropReadAhead();
        CLog::Instance().End();
    }
}

LRESULT GLWindow::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    GLWindow* self;
    if (message == WM_NCCREATE)
    {
        const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        self = cs ? static_cast<GLWindow*>(cs->lpCreateParams) : nullptr;
        SetWindowLongPtr(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    else
    {
        self = reinterpret_cast<GLWindow*>(GetWindowLongPtr(window, GWL_USERDATA));
    }
    if (!self)
        return DefWindowProc(window, message, wParam, lParam);
    self->hwnd = window;
    return self->HandleMessage(window, message, wParam, lParam);
}

LRESULT GLWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CInput::Instance().OnMessage(window, message, wParam, lParam);
    switch (message)
    {
    case WM_ACTIVATE:
        // False only while minimised: losing the focus keeps the frames running. No frame runs
        // while minimised, so a tap then is no press for the first frame after the restore.
        active = HIWORD(wParam) == 0;
        CInput::Instance().SetFramesRunning(active);
        return 0;
    case WM_SIZE:
    case WM_CHAR:
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    case WM_SYSCOMMAND:
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER)
            return 0;
        break;
    default:
        break;
    }
    return WindowProc(window, message, wParam, lParam);
}

void GLWindow::EnableVSync()
{
    wglSwapIntervalEXT(1);
}
