// The floor of the demo's start-up, for bench/startup.sh: what any program that shows the demo's
// first frame must do and nothing more. It opens the same window through the platform layer (class,
// framed window at the configured client size, device context, pixel format, bootstrap context made
// current, GLEW, the requested 3.3 context), builds the demo's six shader programs from the run
// folder's "shaders\" (the same preprocessed text), sets each program's samplers to units of their own
// as the demo does, draws one triangle with each (software drivers compile a program's code at its
// first draw; a draw that fails is reported), swaps once and exits. No log, no textures, no models.
// Run it in a run folder; with ANIM_STARTUP_REPORT set the swap prints its time.
#include "app/window_settings.h"
#include "core/config.h"
#include "platform/gl_context.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "render/shader_source.h"

#include <GL/glew.h>

#include <cstdio>
#include <optional>
#include <string>

namespace
{
// The demo's programs, fragment file first, in the order the demo builds them.
const char* const kPrograms[][2] = {
    {"SimpleLine.frag", "SimpleLine.vert"},
    {"default.frag", "default.vert"},
    {"Font.frag", "Font.vert"},
    {"skinned.frag", "skinned.vert"},
    {"morph.frag", "morph.vert"},
    {"color_model.frag", "color_model.vert"},
};
LRESULT FloorWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

GLuint CompileShader(GLenum type, const char* file)
{
    const std::optional<std::string> text = LoadShaderSource(file);
    if (!text)
        return 0;
    const GLuint shader = glCreateShader(type);
    const char* source = text->c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
        std::fprintf(stderr, "startup_floor: %s did not compile\n", file);
    return shader;
}

GLuint BuildProgram(const char* fragmentFile, const char* vertexFile)
{
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexFile);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentFile);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
        std::fprintf(stderr, "startup_floor: %s / %s did not link\n", fragmentFile, vertexFile);
    // Every sampler on a unit of its own, as the demo sets them: samplers of two types on one unit
    // (the morph program's buffer and image) make the draw fail before the driver compiles anything.
    glUseProgram(program);
    GLint uniforms = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    GLint unit = 0;
    for (GLint i = 0; i < uniforms; ++i)
    {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_BUFFER)
            glUniform1i(glGetUniformLocation(program, name), unit++);
    }
    return program;
}
} // namespace

int main()
{
    CConfig& config = CConfig::Instance();
    config.Load();
    HINSTANCE instance = GetModuleHandle(nullptr);
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    wc.lpfnWndProc = FloorWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = "StartupFloorClass";
    if (!RegisterClassEx(&wc))
        return 1;
    HWND hwnd = CreateWindowEx(kWindowExStyle, wc.lpszClassName, "OpenGL 3.3", kWindowStyle, 0, 0, 0, 0,
                               nullptr, nullptr, instance, nullptr);
    if (!hwnd)
    {
        std::fprintf(stderr, "startup_floor: no window: %s\n", GetPlatformError());
        return 1;
    }
    RECT rect{0, 0, config.width, config.height};
    AdjustWindowRectEx(&rect, kWindowStyle, false, kWindowExStyle);
    MoveWindow(hwnd, rect.left + 100, rect.top + 100, rect.right - rect.left, rect.bottom - rect.top, true);

    HDC hdc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(config.bpp & 0xFF);
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    HGLRC bootstrap = nullptr;
    if (!hdc || !SetPixelFormat(hdc, ChoosePixelFormat(hdc, &pfd), &pfd) ||
        !(bootstrap = wglCreateContext(hdc)) || !wglMakeCurrent(hdc, bootstrap))
    {
        std::fprintf(stderr, "startup_floor: no context: %s\n", GetPlatformError());
        return 1;
    }
    glewExperimental = GL_TRUE;
    glewInit();
    HGLRC context33 = wglCreateContextAttribsARB(hdc, nullptr, attribListGL33);

    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    GLuint programs[sizeof kPrograms / sizeof kPrograms[0]] = {};
    for (size_t i = 0; i < sizeof kPrograms / sizeof kPrograms[0]; ++i)
        programs[i] = BuildProgram(kPrograms[i][0], kPrograms[i][1]);

    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    wglSwapIntervalEXT(1);
    UpdateWindow(hwnd);
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }

    glViewport(0, 0, config.width, config.height);
    glClearColor(0.2f, 0.5f, 0.7f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    for (size_t i = 0; i < sizeof kPrograms / sizeof kPrograms[0]; ++i)
    {
        glUseProgram(programs[i]);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        if (glGetError() != GL_NO_ERROR)
            std::fprintf(stderr, "startup_floor: the draw with %s / %s failed\n", kPrograms[i][0],
                         kPrograms[i][1]);
    }
    SwapBuffers(hdc);

    for (GLuint program : programs)
        glDeleteProgram(program);
    glDeleteVertexArrays(1, &vertexArray);
    wglMakeCurrent(nullptr, nullptr);
    if (context33)
        wglDeleteContext(context33);
    wglDeleteContext(bootstrap);
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
    UnregisterClass(wc.lpszClassName, instance);
    return 0;
}
