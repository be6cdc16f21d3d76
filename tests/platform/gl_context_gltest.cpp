// The GL side of the platform layer under a real display: pixel formats, the legacy context, the
// versioned context that is created but not made current, swapping, and the GL test helper itself.
#include "platform/gl_context.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "support/gl_test_context.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Draws a red window with a blue corner and checks it by single pixels and by a full read. The
// tests below run it on a hidden and a visible window, then cover error recording, several
// contexts at once, pixel formats and swapping. Each test makes its own GLTestContext and stops if
// that is not Ok, because the GL calls need a current context. The window must be larger than the
// 8 x 4 corner, or the centre pixel would not be red.
void ExpectClearColourReadsBack(GLTestContext& ctx)
{
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear respects the scissor box, so the second clear colours only the corner. The test is
    // switched off again so that it cannot limit later clears.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 4); // bottom-left corner in GL coordinates
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const auto corner = ctx.Pixel(0, 0);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[2], 255);
    const auto centre = ctx.Pixel(ctx.Width() / 2, ctx.Height() / 2);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(centre[3], 255);

    const std::vector<std::uint8_t> all = ctx.ReadPixels(0, 0, ctx.Width(), ctx.Height());
    // Four bytes per pixel: 64 x 48 gives 12288.
    ASSERT_EQ(all.size(), static_cast<size_t>(ctx.Width() * ctx.Height() * 4));
    // Row 0 is the bottom row: its first pixel is blue, the first pixel of row 4 is red.
    EXPECT_EQ(all[2], 255);
    // In a window 64 wide, row 4 starts at byte 4 * 64 * 4 = 1024, the first row above the blue
    // box.
    EXPECT_EQ(all[static_cast<size_t>(4 * ctx.Width()) * 4], 255);
    EXPECT_EQ(ctx.ErrorCount(), 0);
    EXPECT_EQ(ctx.DrainGLErrors(), 0);
}
} // namespace

TEST(GLTestContext, HiddenWindowRendersAndReadsBack)
{
    GLTestContext ctx(64, 48);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    ExpectClearColourReadsBack(ctx);
}

TEST(GLTestContext, VisibleWindowRendersAndReadsBack)
{
    GLTestContext ctx(64, 48, true);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    ExpectClearColourReadsBack(ctx);
    ctx.Swap();
}

TEST(GLTestContext, RecordsGLErrorsThroughDebugOutput)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    ASSERT_TRUE(ctx.DebugOutputAvailable());
    glEnable(0x7FFF); // not a capability: GL_INVALID_ENUM
    // The two counts are separate. Draining empties GL's own error flags, so a second drain finds
    // nothing, while the recorded count stays until ClearErrors.
    EXPECT_EQ(ctx.ErrorCount(), 1);
    EXPECT_EQ(ctx.DrainGLErrors(), 1);
    EXPECT_EQ(ctx.DrainGLErrors(), 0);
    ctx.ClearErrors();
    EXPECT_EQ(ctx.ErrorCount(), 0);
}

TEST(GLTestContext, OffersTheGL33FeaturesTheEngineUses)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Joins the version into one number, so 3.3 gives 33 and 4.0 gives 40.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(GLEW_VERSION_3_3);
    // GLEW leaves an entry point null when the driver does not offer it, and calling it would
    // crash.
    ASSERT_NE(glGenVertexArrays, nullptr);
    ASSERT_NE(glTexBuffer, nullptr);
    ASSERT_NE(glGetUniformBlockIndex, nullptr);
    EXPECT_EQ(ctx.ErrorCount(), 0);
}

TEST(GLTestContext, TwoContextsAtOnceKeepTheirOwnPixels)
{
    GLTestContext a(16, 16);
    ASSERT_TRUE(a.Ok()) << a.FailureReason();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLTestContext b(16, 16);
    ASSERT_TRUE(b.Ok()) << b.FailureReason();
    // Creating the second helper also makes its context current, so the clear below goes to b.
    EXPECT_EQ(wglGetCurrentContext(), b.Context());
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(b.Pixel(3, 3)[1], 255);

    // GL calls act on the current context, so a has to be made current again before its pixels are
    // read.
    ASSERT_TRUE(wglMakeCurrent(a.DC(), a.Context()));
    EXPECT_EQ(wglGetCurrentDC(), a.DC());
    const auto red = a.Pixel(3, 3);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(a.ErrorCount() + b.ErrorCount(), 0);
}

TEST(PlatformGL, VersionedContextIsCreatedButNotMadeCurrent)
{
    GLTestContext ctx(32, 32);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    HGLRC bootstrap = wglGetCurrentContext();
    ASSERT_NE(bootstrap, nullptr);
    // Pairs of name and value, ended by a single 0.
    const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                           3,
                           WGL_CONTEXT_MINOR_VERSION_ARB,
                           3,
                           WGL_CONTEXT_FLAGS_ARB,
                           WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
                           WGL_CONTEXT_PROFILE_MASK_ARB,
                           WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                           0};
    HGLRC core = wglCreateContextAttribsARB(ctx.DC(), nullptr, attribs);
    ASSERT_NE(core, nullptr) << GetPlatformError();
    // The caller has to switch contexts itself; until then GL calls still reach the old one.
    EXPECT_EQ(wglGetCurrentContext(), bootstrap);
    // The bootstrap context still answers: a legacy call that a core context would refuse.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    EXPECT_EQ(ctx.DrainGLErrors(), 0);
    EXPECT_EQ(ctx.ErrorCount(), 0);
    EXPECT_TRUE(wglDeleteContext(core));
    EXPECT_EQ(wglGetCurrentContext(), bootstrap);
    // The handle is already gone, so a second delete has to report failure.
    EXPECT_FALSE(wglDeleteContext(core));
}

TEST(PlatformGL, RefusesUnknownAttributesAndSharing)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    // A well-formed list with its closing 0, so only the unknown name can be the reason for the
    // refusal.
    const int unknown[] = {0x1234, 1, 0};
    EXPECT_EQ(wglCreateContextAttribsARB(ctx.DC(), nullptr, unknown), nullptr);
    const int plain[] = {0};
    // The attribute list is empty and valid; the context to share with is what gets refused.
    EXPECT_EQ(wglCreateContextAttribsARB(ctx.DC(), wglGetCurrentContext(), plain), nullptr);
}

TEST(PlatformGL, PixelFormatSelection)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    PIXELFORMATDESCRIPTOR request{};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 16;
    request.cDepthBits = 16;
    const int format = ChoosePixelFormat(ctx.DC(), &request);
    // The layer offers a single format, number 1, and DescribePixelFormat returns that same
    // highest number.
    ASSERT_EQ(format, 1);
    PIXELFORMATDESCRIPTOR described{};
    EXPECT_EQ(DescribePixelFormat(ctx.DC(), format, sizeof described, &described), 1);
    // The request is a minimum: asking for 16 colour bits still gives 8 bits of red.
    EXPECT_GE(described.cDepthBits, 16);
    EXPECT_EQ(described.cRedBits, 8);
    EXPECT_TRUE(described.dwFlags & PFD_DOUBLEBUFFER);

    PIXELFORMATDESCRIPTOR noGL = request;
    // Leaves out PFD_SUPPORT_OPENGL; a result of 0 means no format matches.
    noGL.dwFlags = PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
    EXPECT_EQ(ChoosePixelFormat(ctx.DC(), &noGL), 0);
    PIXELFORMATDESCRIPTOR indexed = request;
    indexed.iPixelType = PFD_TYPE_COLORINDEX;
    EXPECT_EQ(ChoosePixelFormat(ctx.DC(), &indexed), 0);
    // A refused number must leave the format already set in place.
    EXPECT_FALSE(SetPixelFormat(ctx.DC(), 2, &request));
    EXPECT_EQ(GetPixelFormat(ctx.DC()), 1);
}

TEST(PlatformGL, SwapIntervalIsAcceptedOrRefusedWithoutHarm)
{
    GLTestContext ctx(16, 16, true);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    // Drivers may refuse the interval, so it is read back only after it was accepted. The swap has
    // to work either way.
    if (wglSwapIntervalEXT(1))
    {
        EXPECT_EQ(wglGetSwapIntervalEXT(), 1);
    }
    EXPECT_TRUE(SwapBuffers(ctx.DC()));
    EXPECT_EQ(ctx.ErrorCount(), 0);
}

TEST(PlatformGL, ContextCreationNeedsAPixelFormat)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.FailureReason();
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "NoFormatClass";
    ASSERT_NE(RegisterClassEx(&wc), 0);
    // A fresh window for which SetPixelFormat is never called, so its device context has no
    // format.
    HWND other =
        CreateWindowEx(0, "NoFormatClass", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(wglCreateContext(GetDC(other)), nullptr);
    // The context itself is valid and current for ctx; only the window without a format makes the
    // call fail.
    EXPECT_FALSE(wglMakeCurrent(GetDC(other), wglGetCurrentContext()));
    EXPECT_FALSE(SwapBuffers(GetDC(other)));
    // The window has to go first, since Win32 does not unregister a class that still has windows.
    EXPECT_TRUE(DestroyWindow(other));
    EXPECT_TRUE(UnregisterClass("NoFormatClass", nullptr));
}
