// Shared set-up of the scene GL tests: a copy of the generated run folder as the current directory,
// one 800 x 600 hidden window with a current context and the started subsystems for the whole test
// program, and a frame timer on a counter the test advances by exactly one tick (1/64 s) per frame.
#pragma once

#include "anim/controller_manager.h"
#include "core/config.h"
#include "core/input.h"
#include "app/subsystems.h"
#include "core/timer.h"
#include "assets/model_manager.h"
#include "demo/scene.h"
#include "platform/cursor.h"
#include "platform/perf_counter.h"
#include "render/renderer.h"
#include "support/gl_test_context.h"
#include "support/temp_dir.h"
#include "support/log_text.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace scene_test
{
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr float kFramesPerSecond = 64.0f; // one counter tick per frame
// Ticks per second while animation time is frozen: a frame of one tick lasts 2^-29 s.
constexpr std::int64_t kFrozenFrequency = std::int64_t(1) << 29;

inline std::int64_t& Ticks()
{
    static std::int64_t ticks = 0;
    return ticks;
}
inline std::int64_t ReadTicks()
{
    return Ticks();
}

// The cursor's display count, left as it was.
inline int CursorCount()
{
    ::ShowCursor(true);
    return ::ShowCursor(false);
}

// Copies the run folder's files (not its screenshots or log) into the current directory.
inline bool CopyRunFolder()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path run(ANIM_RUN_DIR);
    if (!fs::exists(run / "config.ini", ec))
        return false;
    for (const fs::directory_entry& e : fs::directory_iterator(run, ec))
    {
        const std::string name = e.path().filename().string();
        if (name == "screenshots" || name == "log.txt" || name == "SHADER_ERRORS")
            continue;
        fs::copy(e.path(), name, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec)
            return false;
    }
    return true;
}

// The one context of the test program: the renderer, the font and the caches belong to it.
inline GLTestContext& Context()
{
    static GLTestContext context(kWidth, kHeight);
    static bool started = false;
    if (context.Ok() && !started)
    {
        started = true;
        InitSubsystems();
        context.ClearErrors();
        context.DrainGLErrors();
    }
    return context;
}

class SceneGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyRunFolder()) << "no run folder at " << ANIM_RUN_DIR
                                     << " (build the run_folder target)";
        ASSERT_TRUE(Context().Ok()) << Context().FailureReason();
        CInput::Instance().Reset();
        ::SetCursorPos(kWidth / 2, kHeight / 2); // where the free camera wants it
        Ticks() = 0;
        SetPerformanceCounterSource(&ReadTicks, static_cast<std::int64_t>(kFramesPerSecond));
        Context().ClearErrors();
        Context().DrainGLErrors();
    }

    void TearDown() override
    {
        StopScene();
        SetPerformanceCounterSource(nullptr, 0);
        CInput::Instance().Reset();
    }

    // Builds the scene like the window does. With warmUp the timer has measured one frame of 1/64 s
    // before the first scene frame; without it the first frame sees the timer's start values.
    bool StartScene(bool warmUp = true)
    {
        ticksPerFrame = 1;
        timer = std::make_unique<CTimer>();
        scene = std::make_unique<CScene>(*timer);
        if (!scene->Init())
            return false;
        if (warmUp)
        {
            timer->Start();
            ++Ticks();
            timer->Stop();
        }
        return true;
    }

    // The scene gone, then the models (textures stay cached: the font holds one).
    void StopScene()
    {
        scene.reset();
        CModelManager::Instance().Release();
        timer.reset();
    }

    // Frames as the window runs them: the message handler's cursor refresh, clear, frame, the ticks
    // of one frame.
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            CInput::Instance().OnMessage(Context().Window(), WM_NULL, 0, 0);
            timer->Start();
            CRenderer::Instance().Clear();
            scene->Frame();
            Ticks() += ticksPerFrame;
            timer->Stop();
        }
    }

    // From now on a frame lasts ticks / 2^29 s: the animation stands still (for pixel comparisons)
    // and the frame rate is 2^29 / ticks. The timer has measured one such frame already.
    void FreezeTime() { SetFrozenRate(1); }
    void SetFrozenRate(int ticks)
    {
        SetPerformanceCounterSource(&ReadTicks, kFrozenFrequency);
        *timer = CTimer(); // the frequency is read at construction
        ticksPerFrame = ticks;
        timer->Start();
        Ticks() += ticksPerFrame;
        timer->Stop();
    }

    // A fresh copy of the run folder (after a test removed files from it).
    void RestoreRunFolder() { ASSERT_TRUE(CopyRunFolder()); }
    void RemoveFile(const char* name)
    {
        std::error_code ec;
        ASSERT_TRUE(std::filesystem::remove(name, ec)) << name;
    }

    int GLErrors()
    {
        glFinish();
        const int count = Context().ErrorCount() + Context().DrainGLErrors();
        Context().ClearErrors();
        return count;
    }

    std::string Log() const { return ReadLog(dir); }

    // The floats at the start of the buffer bound to the weights' binding point.
    std::vector<float> BlendShapeWeights(int count) const
    {
        GLint name = 0;
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, CScene::kBlendShapesBindingPoint, &name);
        std::vector<float> values(static_cast<size_t>(count));
        glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(name));
        glGetBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(float)),
                           values.data());
        return values;
    }

    TempDir dir; // first: everything the scene writes lands here
    int ticksPerFrame = 1;
    std::unique_ptr<CTimer> timer;
    std::unique_ptr<CScene> scene;
};
} // namespace scene_test
