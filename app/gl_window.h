// GLWindow: the one application window - its window class, device context and OpenGL contexts, the
// demo scene it creates once the context exists, and the message-and-frame loop. The demo's global
// instance g_GLWindow is built during static initialisation; its entry point runs it. Another
// program hosts its own scene by deriving from it and overriding the three scene hooks.
#pragma once

#include "core/timer.h"
#include "platform/win_types.h"

class CScene;

class GLWindow
{
public:
    // Starts the timer, loads config.ini and fills the window-class record; opens nothing yet.
    GLWindow();
    virtual ~GLWindow();
    GLWindow(const GLWindow&) = delete; // owns the window, its contexts and the scene
    GLWindow& operator=(const GLWindow&) = delete;

    // Every message HandleMessage does not consume; the default window procedure here.
    virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Called once after the context and the scene exist, before the loop; does nothing here.
    virtual void OnInit();

    // The whole life of the window: Create, InitGL, OnInit, MessageLoop, then always Release.
    // Returns the process exit status: 0 after Escape, a closed window or SIGINT/SIGTERM (recorded
    // from the start, so a request during loading stops the load), 1 when the window, its OpenGL
    // context or the scene could not be made.
    int Run();
    // Registers the class and creates the window with its client area of the configured size at
    // screen position (100, 100). False (class unregistered again) on failure.
    bool Create();
    // Device context, pixel format, contexts, subsystems, scene; shows the window, requests vsync.
    // Stops at the first failure with its log line; no scene exists then.
    void InitGL();
    // Handles every waiting message before each frame; runs frames while active, sleeps while
    // minimised. A key tapped since the last frame counts as down for it, unless it was tapped while
    // minimised (only a key still down at the restore counts then). Returns the quit code, 0 after
    // Escape.
    int MessageLoop();
    // Contexts, device context, window and class, scene, subsystems; copes with any partial state.
    void Release();

    // The scene hooks, the demo scene here. ReadAhead: once the window exists, before its context,
    // starts reading what the scene will load on worker threads (no GL, lines held back), so that
    // it overlaps the context and subsystem set-up. CreateScene: once the subsystems run, makes and
    // initialises what the window shows (HasScene is false afterwards when it could not).
    virtual void ReadAhead();
    virtual void CreateScene();
    // One frame of it, between the clear and the buffer swap.
    virtual void FrameScene();
    // Deletes it; called before the subsystems are released.
    virtual void DestroyScene();
    virtual bool HasScene() const { return scene != nullptr; }

    // The class's window procedure: finds the object through the window's user data.
    static LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Feeds the input state, then: WM_ACTIVATE, WM_SIZE, WM_CHAR, WM_CLOSE, screen-saver commands.
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Swap interval 1 when the driver offers swap control; nothing otherwise.
    void EnableVSync();

    const CTimer& GetTimer() const { return timer; }
    bool IsActive() const { return active; }
    HWND GetHwnd() const { return hwnd; }
    CScene* GetScene() const { return scene; }

protected:
    HDC hdc = nullptr;             // not owned: the window's own device context; null when not acquired
    HWND hwnd = nullptr;           // owned: the window; also rewritten by StaticWndProc on every message
    HINSTANCE hInstance = nullptr; // not owned: the program's module
    WNDCLASSEX wndClass{};         // the window class, filled by the constructor
    HGLRC hglrc = nullptr;         // owned: the requested 3.3 core context, never made current; may be null
    const char* title = "OpenGL 3.3"; // not owned: the caption
    CScene* scene = nullptr;          // owned: the demo scene; null before InitGL and after Release
    CTimer timer;                     // measures each frame
    bool active = true;               // frames run only while true (false while minimised)
    HGLRC hglrcBootstrap = nullptr;   // owned: the legacy context that is current for the whole run
    bool subsystemsStarted = false;   // InitSubsystems ran, so Release must call ReleaseSubsystems
};

// The application window, built during static initialisation, destroyed at process exit.
extern GLWindow g_GLWindow;
