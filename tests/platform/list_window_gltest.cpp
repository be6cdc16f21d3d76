// List windows drawn with a real context: the panel lands in the read-back pixels where it should
// and nowhere else, its rows show, a hidden panel or one of another window draws nothing, the GL
// state found is put back (the renderer's current program included), no GL errors, and the ImGui
// context follows a context being deleted and a window being destroyed.
#include "platform/gl_context.h"
#include "platform/list_window.h"
#include "support/gl_test_context.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const int kWidth = 640;
const int kHeight = 480;
// The panel's first position and height in client pixels (from the top-left corner), and a width no
// five 100-pixel columns with their padding exceed.
const int kPanelX = 10;
const int kPanelY = 10;
const int kPanelHeight = 360;
const int kPanelMaxWidth = 620;

struct Box
{
    int minX = kWidth, minY = kHeight, maxX = -1, maxY = -1; // client pixels, top-left origin
    int changed = 0;
};

// Pixels of the whole client area, top row first.
std::vector<std::uint8_t> Frame(const GLTestContext& ctx)
{
    std::vector<std::uint8_t> gl = ctx.ReadPixels(0, 0, kWidth, kHeight);
    std::vector<std::uint8_t> top(gl.size());
    const size_t row = static_cast<size_t>(kWidth) * 4;
    for (int y = 0; y < kHeight; ++y)
        std::copy(gl.begin() + static_cast<long>(row * static_cast<size_t>(kHeight - 1 - y)),
                  gl.begin() + static_cast<long>(row * static_cast<size_t>(kHeight - y)),
                  top.begin() + static_cast<long>(row * static_cast<size_t>(y)));
    return top;
}

// Where two frames differ.
Box Diff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    Box box;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
            if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2])
                continue;
            ++box.changed;
            box.minX = std::min(box.minX, x);
            box.minY = std::min(box.minY, y);
            box.maxX = std::max(box.maxX, x);
            box.maxY = std::max(box.maxY, y);
        }
    return box;
}

void ClearScene()
{
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A list window over owner with the controller window's five columns and rows rows.
HLISTWINDOW MakePanel(HWND owner, int rows)
{
    HLISTWINDOW window = CreateListWindow(owner, "Controller Manager", "Controllers");
    HLISTVIEW list = GetListView(window);
    const char* names[] = {"Name", "Type", "Passive", "Curr state", "Local time"};
    for (int c = 0; c < 5; ++c)
    {
        LVCOLUMN column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 100;
        column.pszText = names[c];
        ListView_InsertColumn(list, c, &column);
    }
    for (int r = 0; r < rows; ++r)
    {
        const std::string name = "controller" + std::to_string(r);
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = name.c_str();
        ListView_InsertItem(list, &item);
        ListView_SetItemText(list, r, 1, "CControllerGraph");
        ListView_SetItemText(list, r, 2, "N");
        ListView_SetItemText(list, r, 3, "ACTIVE");
        ListView_SetItemText(list, r, 4, "2.5000");
    }
    return window;
}

GLuint CompileProgram()
{
    const char* vs = "#version 130\nin vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* fs = "#version 130\nout vec4 c; void main() { c = vec4(1.0); }\n";
    GLuint program = glCreateProgram();
    for (auto [type, source] :
         {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}})
    {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

int GetInt(GLenum name)
{
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

class ListWindowGLTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason(); }
    void TearDown() override
    {
        for (HLISTWINDOW w : windows)
            DestroyListWindow(w);
        // Every test fails on a GL error the debug callback reported, also those that do not ask.
        EXPECT_EQ(ctx.ErrorCount(), 0) << (ctx.Errors().empty() ? "" : ctx.Errors().front());
    }
    HLISTWINDOW Panel(HWND owner, int rows)
    {
        windows.push_back(MakePanel(owner, rows));
        return windows.back();
    }

    GLTestContext ctx{kWidth, kHeight};
    std::vector<HLISTWINDOW> windows;
};
} // namespace

TEST_F(ListWindowGLTest, ShownPanelAppearsWhereItIsAndNowhereElse)
{
    ClearScene();
    const std::vector<std::uint8_t> scene = Frame(ctx);
    Panel(ctx.Window(), 8);
    for (int frame = 0; frame < 2; ++frame)
    {
        ClearScene();
        ASSERT_TRUE(DrawListWindows(ctx.Window()));
        const Box box = Diff(scene, Frame(ctx));
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The panel starts at its position; every changed pixel lies inside it.
        EXPECT_EQ(box.minX, kPanelX);
        EXPECT_EQ(box.minY, kPanelY);
        EXPECT_EQ(box.maxY, kPanelY + kPanelHeight - 1);
        EXPECT_GE(box.maxX, kPanelX + 500); // five 100-pixel columns
        EXPECT_LT(box.maxX, kPanelX + kPanelMaxWidth);
        // It is a filled panel, not a few stray pixels.
        EXPECT_GT(box.changed, 500 * kPanelHeight * 9 / 10);
    }
    EXPECT_EQ(ctx.ErrorCount(), 0);
    EXPECT_EQ(ctx.DrainGLErrors(), 0);
}

TEST_F(ListWindowGLTest, RowsShowInThePanel)
{
    HLISTWINDOW window = Panel(ctx.Window(), 0);
    ClearScene();
    DrawListWindows(ctx.Window());
    ClearScene();
    ASSERT_TRUE(DrawListWindows(ctx.Window()));
    const std::vector<std::uint8_t> empty = Frame(ctx);

    HLISTVIEW list = GetListView(window);
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.pszText = "walk";
    ASSERT_EQ(ListView_InsertItem(list, &item), 0);
    ListView_SetItemText(list, 0, 3, "ACTIVE");
    ClearScene();
    ASSERT_TRUE(DrawListWindows(ctx.Window()));
    const Box rows = Diff(empty, Frame(ctx));
    // The row's text and background are drawn below the title, the tab and the header row.
    EXPECT_GT(rows.changed, 50);
    EXPECT_GT(rows.minY, kPanelY + 40);
    EXPECT_LT(rows.maxY, kPanelY + 120);

    // Deleting the items takes the row away again.
    ListView_DeleteAllItems(list);
    ClearScene();
    ASSERT_TRUE(DrawListWindows(ctx.Window()));
    EXPECT_EQ(Diff(empty, Frame(ctx)).changed, 0);
    EXPECT_EQ(ctx.ErrorCount(), 0);
}

TEST_F(ListWindowGLTest, HiddenPanelDrawsNothing)
{
    HLISTWINDOW window = Panel(ctx.Window(), 3);
    ClearScene();
    ASSERT_TRUE(DrawListWindows(ctx.Window())); // the ImGui context exists from here on
    ShowListWindow(window, SW_HIDE);
    ClearScene();
    const std::vector<std::uint8_t> scene = Frame(ctx);
    EXPECT_FALSE(DrawListWindows(ctx.Window()));
    EXPECT_EQ(Diff(scene, Frame(ctx)).changed, 0);
    ShowListWindow(window, SW_SHOW);
    EXPECT_TRUE(DrawListWindows(ctx.Window()));
    EXPECT_GT(Diff(scene, Frame(ctx)).changed, 0);
}

TEST_F(ListWindowGLTest, GLStateIsPutBack)
{
    Panel(ctx.Window(), 4);
    const GLuint program = CompileProgram();
    GLuint vao = 0, buffers[2] = {}, textures[2] = {}, sampler = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(2, buffers);
    glGenTextures(2, textures);
    glGenSamplers(1, &sampler);
    ClearScene();
    glUseProgram(program);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glBindSampler(0, sampler);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_COLOR, GL_DST_COLOR, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 300, 400);
    glViewport(5, 6, 300, 200);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);

    // The first draw sets the ImGui context up, the second is an ordinary frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_TRUE(DrawListWindows(ctx.Window()));
        EXPECT_EQ(GetInt(GL_CURRENT_PROGRAM), static_cast<int>(program));
        EXPECT_EQ(GetInt(GL_VERTEX_ARRAY_BINDING), static_cast<int>(vao));
        EXPECT_EQ(GetInt(GL_ARRAY_BUFFER_BINDING), static_cast<int>(buffers[0]));
        EXPECT_EQ(GetInt(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<int>(buffers[1]));
        EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
        EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), static_cast<int>(textures[1]));
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), static_cast<int>(textures[0]));
        EXPECT_EQ(GetInt(GL_SAMPLER_BINDING), static_cast<int>(sampler));
        glActiveTexture(GL_TEXTURE3);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_COLOR);
        EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_DST_COLOR);
        EXPECT_EQ(GetInt(GL_BLEND_SRC_ALPHA), GL_ONE);
        EXPECT_EQ(GetInt(GL_BLEND_DST_ALPHA), GL_ZERO);
        EXPECT_EQ(GetInt(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);
        EXPECT_EQ(GetInt(GL_BLEND_EQUATION_ALPHA), GL_MAX);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(box[0], 1);
        EXPECT_EQ(box[1], 2);
        EXPECT_EQ(box[2], 300);
        EXPECT_EQ(box[3], 400);
        glGetIntegerv(GL_VIEWPORT, box);
        EXPECT_EQ(box[0], 5);
        EXPECT_EQ(box[1], 6);
        EXPECT_EQ(box[2], 300);
        EXPECT_EQ(box[3], 200);
        EXPECT_EQ(GetInt(GL_UNPACK_ALIGNMENT), 1);
        EXPECT_EQ(GetInt(GL_UNPACK_ROW_LENGTH), 7);
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    }
    EXPECT_EQ(ctx.ErrorCount(), 0);
    EXPECT_EQ(ctx.DrainGLErrors(), 0);

    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteSamplers(1, &sampler);
    glDeleteTextures(2, textures);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

TEST_F(ListWindowGLTest, PanelsOfOtherWindowsAreNotDrawnHere)
{
    HLISTWINDOW gone = nullptr;
    {
        GLTestContext other(64, 64); // current from here on
        ASSERT_TRUE(other.Ok()) << other.FailureReason();
        gone = Panel(other.Window(), 1);
        ClearScene();
        EXPECT_TRUE(DrawListWindows(other.Window()));
        // Not current on ctx's window: nothing is drawn over it.
        EXPECT_FALSE(DrawListWindows(ctx.Window()));
    } // the other window and its context go, and the ImGui context made for them
    ASSERT_TRUE(wglMakeCurrent(ctx.DC(), ctx.Context()));
    ClearScene();
    const std::vector<std::uint8_t> scene = Frame(ctx);
    EXPECT_FALSE(DrawListWindows(ctx.Window()));
    EXPECT_EQ(Diff(scene, Frame(ctx)).changed, 0);
    EXPECT_TRUE(IsListWindow(gone)); // the window lives on until destroyed, undrawn

    // A panel of ctx's own window is drawn with a fresh ImGui context.
    Panel(ctx.Window(), 1);
    EXPECT_TRUE(DrawListWindows(ctx.Window()));
    EXPECT_GT(Diff(scene, Frame(ctx)).changed, 0);
    EXPECT_EQ(ctx.ErrorCount(), 0);
}

TEST_F(ListWindowGLTest, SwapBuffersDrawsThePanelAndKeepsTheState)
{
    Panel(ctx.Window(), 2);
    const GLuint program = CompileProgram();
    for (int frame = 0; frame < 3; ++frame)
    {
        ClearScene();
        glUseProgram(program);
        ASSERT_TRUE(SwapBuffers(ctx.DC()));
        EXPECT_EQ(GetInt(GL_CURRENT_PROGRAM), static_cast<int>(program));
    }
    glUseProgram(0);
    glDeleteProgram(program);
    EXPECT_EQ(ctx.ErrorCount(), 0);
    EXPECT_EQ(ctx.DrainGLErrors(), 0);
}

TEST(ListWindowGL, ANewContextAfterTheOldOneWasDeletedDrawsAgain)
{
    HLISTWINDOW window = CreateListWindow(nullptr, "Controller Manager", "Controllers");
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    column.pszText = "Name";
    ListView_InsertColumn(GetListView(window), 0, &column);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        GLTestContext ctx(kWidth, kHeight);
        ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
        ClearScene();
        const std::vector<std::uint8_t> scene = Frame(ctx);
        // An ownerless panel goes over whichever window presents.
        ASSERT_TRUE(DrawListWindows(ctx.Window()));
        EXPECT_EQ(Diff(scene, Frame(ctx)).minX, kPanelX);
        EXPECT_EQ(ctx.ErrorCount(), 0);
    }
    DestroyListWindow(window);
}
