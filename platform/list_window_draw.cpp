// Drawing the list windows with Dear ImGui (its SDL2 and OpenGL 3 back ends) over their owner window.
//
// [SECTION] the ImGui context
// [SECTION] the panel
// [SECTION] drawing and the hooks of the layer
//
// One ImGui context serves every list window. It is made on the first draw for the owner window and
// the GL context current then, and released before that window is destroyed or that GL context is
// deleted (its GPU objects live there); a later draw makes a new one. The panel is a window with the
// caption, a tab bar with the one page, and a table with the list's columns and rows.
#include "platform/gl_state_guard.h"
#include "platform/gl_context.h"
#include "platform/list_window_internal.h"
#include "platform/sdl_platform.h"
#include "platform/window.h"

#include <GL/glew.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <type_traits>

// ---------------------------------------------------------------------------------------------
// [SECTION] the ImGui context
// ---------------------------------------------------------------------------------------------
namespace
{
struct Renderer
{
    ImGuiContext* imgui; // owned (ImGui::DestroyContext); null when there is none
    HWND window;         // not owned: the window the SDL back end reads; alive while imgui is set
    HGLRC glContext;     // not owned: the context holding the OpenGL back end's objects
    HWND failedWindow;   // not owned: a set-up failed for this window and context; not retried
    HGLRC failedContext; // not owned
};
static_assert(std::is_trivially_destructible<Renderer>::value,
              "released by the layer's hooks, never at exit");

Renderer& GetRenderer()
{
    static Renderer renderer{nullptr, nullptr, nullptr, nullptr, nullptr};
    return renderer;
}

// GLSL of the OpenGL back end's shaders: 1.30 compiles on every 3.x context, core or compatibility.
const char* const kGlslVersion = "#version 130";

// Shuts both back ends and the context down. The OpenGL back end deletes its objects in the context
// it made them in, so that context is made current for it (on the window, which still exists) and
// the previous one is put back afterwards.
void Release()
{
    Renderer& r = GetRenderer();
    if (!r.imgui)
        return;
    ImGui::SetCurrentContext(r.imgui);
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    const bool switched = previous != r.glContext->sdl || previousWindow != r.window->sdl;
    if (switched && SDL_GL_MakeCurrent(r.window->sdl, r.glContext->sdl) != 0)
        SDL_GL_MakeCurrent(nullptr, nullptr); // deletions then reach no context rather than a wrong one
    ImGui_ImplOpenGL3_Shutdown();
    if (switched)
        SDL_GL_MakeCurrent(previous ? previousWindow : nullptr, previous);
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(r.imgui);
    r.imgui = nullptr;
    r.window = nullptr;
    r.glContext = nullptr;
}

// Makes the context for owner and the current GL context gl. False (and not retried for the same
// pair) when the driver lacks OpenGL 3.0 or a back end refuses.
bool Create(HWND owner, HGLRC gl)
{
    Renderer& r = GetRenderer();
    if (owner == r.failedWindow && gl == r.failedContext)
        return false;
    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // no imgui.ini or log file in the working directory
    io.LogFilename = nullptr;
    // The layer's cursor display counter alone decides whether the cursor shows.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(owner->sdl, gl->sdl))
    {
        ImGui::DestroyContext(context);
        platform::SetError("the list windows' input back end could not be set up");
        r.failedWindow = owner;
        r.failedContext = gl;
        return false;
    }
    if (!ImGui_ImplOpenGL3_Init(kGlslVersion))
    {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
        platform::SetError("the list windows' OpenGL back end could not be set up");
        r.failedWindow = owner;
        r.failedContext = gl;
        return false;
    }
    r.imgui = context;
    r.window = owner;
    r.glContext = gl;
    return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] the panel
// ---------------------------------------------------------------------------------------------
const float kPanelX = 10.0f; // first position of a panel, client pixels from the top-left corner
const float kPanelY = 10.0f;
const float kPanelHeight = 360.0f;
const int kMaxColumns = 64; // what an ImGui table holds

int DrawnColumns(const PlatformListView& list)
{
    return std::min(static_cast<int>(list.columns.size()), kMaxColumns);
}

// Wide enough for every column at its width, plus cell padding, borders and a vertical scroll bar.
float PanelWidth(const PlatformListView& list)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    float width = 2.0f * style.WindowPadding.x + style.ScrollbarSize + 2.0f;
    for (int c = 0; c < DrawnColumns(list); ++c)
        width += static_cast<float>(list.columns[static_cast<size_t>(c)].width) + 2.0f * style.CellPadding.x +
                 1.0f;
    return width;
}

void DrawList(const PlatformListView& list)
{
    const int columns = DrawnColumns(list);
    if (columns == 0)
        return;
    const ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollX |
                                  ImGuiTableFlags_ScrollY | ImGuiTableFlags_Resizable |
                                  ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("report", columns, flags))
        return;
    for (int c = 0; c < columns; ++c)
    {
        const PlatformListView::COLUMN& column = list.columns[static_cast<size_t>(c)];
        ImGui::TableSetupColumn(column.text.c_str(), ImGuiTableColumnFlags_WidthFixed,
                                static_cast<float>(column.width));
    }
    ImGui::TableSetupScrollFreeze(0, 1); // the header row stays while the rows scroll
    ImGui::TableHeadersRow();
    ImGuiListClipper clipper;
    clipper.Begin(list.count);
    while (clipper.Step())
    {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
        {
            ImGui::TableNextRow();
            const std::vector<std::string>& cells = list.rows[static_cast<size_t>(row)].cells;
            for (int c = 0; c < columns; ++c)
            {
                ImGui::TableSetColumnIndex(c);
                const std::string& text = cells[static_cast<size_t>(c)];
                ImGui::TextUnformatted(text.data(), text.data() + text.size());
            }
        }
    }
    ImGui::EndTable();
}

void DrawPanel(const PlatformListWindow& window)
{
    ImGui::SetNextWindowPos(ImVec2(kPanelX, kPanelY), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(PanelWidth(window.list), kPanelHeight), ImGuiCond_FirstUseEver);
    if (ImGui::Begin(window.label.c_str(), nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings))
    {
        if (ImGui::BeginTabBar("pages"))
        {
            if (ImGui::BeginTabItem(window.pageTitle.c_str()))
            {
                DrawList(window.list);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    ImGui::End();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] drawing and the hooks of the layer
// ---------------------------------------------------------------------------------------------
bool DrawnOver(const PlatformListWindow& window, HWND owner)
{
    return window.visible && !window.ownerGone && (!window.owner || window.owner == owner);
}

bool AnyShown()
{
    for (const PlatformListWindow* w = platform::FirstListWindow(); w; w = w->next)
        if (w->visible && !w->ownerGone)
            return true;
    return false;
}
} // namespace

bool DrawListWindows(HWND owner)
{
    bool any = false;
    for (const PlatformListWindow* w = platform::FirstListWindow(); w && !any; w = w->next)
        any = DrawnOver(*w, owner);
    if (!any || !IsWindow(owner))
        return false;
    HGLRC gl = wglGetCurrentContext();
    HDC dc = wglGetCurrentDC();
    if (!gl || !dc || dc->window != owner || !GLEW_VERSION_3_0)
        return false;

    Renderer& r = GetRenderer();
    if (r.imgui && (r.window != owner || r.glContext != gl))
        Release();
    // From here on the GL state is the caller's again when the function returns; the set-up and the
    // first frame create the back end's objects, so they are inside the guard too.
    GLStateGuard guard;
    if (!r.imgui && !Create(owner, gl))
        return false;
    ImGui::SetCurrentContext(r.imgui);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    if (io.DeltaTime <= 0.0f) // two frames within one tick of the counter
        io.DeltaTime = 1.0e-6f;
    ImGui::NewFrame();
    for (const PlatformListWindow* w = platform::FirstListWindow(); w; w = w->next)
        if (DrawnOver(*w, owner))
            DrawPanel(*w);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    return true;
}

void platform::ListWindowEvent(const SDL_Event& event)
{
    Renderer& r = GetRenderer();
    // Input that arrives while every panel is hidden would act all at once when one shows again.
    if (!r.imgui || !AnyShown())
        return;
    ImGui::SetCurrentContext(r.imgui);
    ImGui_ImplSDL2_ProcessEvent(&event);
}

void platform::ListWindowOwnerGone(HWND window)
{
    for (PlatformListWindow* w = FirstListWindow(); w; w = w->next)
        if (w->owner == window)
            w->ownerGone = true;
    Renderer& r = GetRenderer();
    if (r.imgui && r.window == window)
        Release();
    if (r.failedWindow == window)
        r.failedWindow = nullptr;
}

void platform::ListWindowContextGone(HGLRC context)
{
    Renderer& r = GetRenderer();
    if (r.imgui && r.glContext == context)
        Release();
    if (r.failedContext == context)
        r.failedContext = nullptr;
}
