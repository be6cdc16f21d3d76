// Shared set-up of the render GL tests: a fresh folder with the shader files, an 800 x 600 hidden
// window with a current context, settings pointed at both, and a no-GL-error check after every test
// (one process per CTest case, so the renderer and caches start fresh).
#pragma once

#include "core/config.h"
#include "platform/file_io.h"
#include "support/gl_test_context.h"
#include "support/temp_dir.h"
#include "support/log_text.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace render_test
{
constexpr int kWidth = 800;
constexpr int kHeight = 600;

class RenderGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.FailureReason();
        std::error_code ec;
        std::filesystem::copy(std::string(ANIM_SOURCE_DIR) + "/shaders", "shaders", ec);
        ASSERT_FALSE(ec) << ec.message();
        std::filesystem::create_directory("textury", ec);
        CConfig& config = CConfig::Instance();
        config.width = kWidth;
        config.height = kHeight;
        GetCurrentDirectory(CConfig::kDirSize, config.workingDir);
        gl.ClearErrors();
        gl.DrainGLErrors();
    }

    void TearDown() override
    {
        if (!gl.Ok())
            return;
        glFinish();
        EXPECT_EQ(gl.ErrorCount(), 0) << (gl.Errors().empty() ? "" : gl.Errors().front());
        EXPECT_EQ(gl.DrainGLErrors(), 0);
    }

    // Drivers report a failed compile through the debug output too; a test that builds a broken
    // shader on purpose accepts those messages (and nothing else) with this.
    void AcceptCompilerErrors()
    {
        for (const std::string& e : gl.Errors())
            EXPECT_TRUE(std::regex_search(e, std::regex(R"(^\d+:\d+\(\d+\): error:)")) ||
                        e.find("link") != std::string::npos)
                << "not a compiler message: " << e;
        gl.ClearErrors();
    }

    std::string Log() const { return ReadLog(dir); }
    bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }

    // Red, green, blue and alpha of a back-buffer pixel.
    std::array<std::uint8_t, 4> At(int x, int y) const { return gl.Pixel(x, y); }

    TempDir dir; // first: the context goes before the folder
    GLTestContext gl{kWidth, kHeight};
};

// Bytes [offset, offset + count) of a buffer object, read back from the GPU.
inline std::vector<float> ReadBufferFloats(GLenum target, GLuint name, GLintptr offset, int count)
{
    std::vector<float> values(static_cast<size_t>(count));
    glBindBuffer(target, name);
    glGetBufferSubData(target, offset, static_cast<GLsizeiptr>(count * sizeof(float)), values.data());
    return values;
}

// An uncompressed TGA, bottom row first; pixels given as R, G, B (, A) and swapped to the file order.
inline std::string MakeTGA(int width, int height, bool alpha, const std::vector<std::uint8_t>& rgba)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(width & 0xFF);
    t[13] = static_cast<char>(width >> 8);
    t[14] = static_cast<char>(height & 0xFF);
    t[15] = static_cast<char>(height >> 8);
    t[16] = static_cast<char>(alpha ? 32 : 24);
    const size_t n = alpha ? 4 : 3;
    for (size_t i = 0; i + n <= rgba.size(); i += n)
    {
        t.push_back(static_cast<char>(rgba[i + 2]));
        t.push_back(static_cast<char>(rgba[i + 1]));
        t.push_back(static_cast<char>(rgba[i]));
        if (alpha)
            t.push_back(static_cast<char>(rgba[i + 3]));
    }
    return t;
}

// Near-equality of colour channels (software rasterisers round differently).
inline bool Near(std::uint8_t a, std::uint8_t b, int tolerance = 2)
{
    return a > b ? a - b <= tolerance : b - a <= tolerance;
}
} // namespace render_test
