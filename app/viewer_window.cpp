// The viewer window's scene hooks, wheel and stills.
#include "app/viewer_window.h"

#include "core/config.h"
#include "core/log.h"
#include "platform/file_io.h"
#include "platform/message_queue.h"
#include "viewer/viewer_scene.h"

#include <GL/glew.h>
#include <stb_image_write.h>
#include <vector>

// Hosts a viewer scene inside the base window's message-and-frame loop by overriding its scene
// hooks. When the model fails to load, CreateScene leaves viewer null, so HasScene turns false and
// Run returns 1 without entering the loop. Each frame is drawn first; a still the scene asked for
// is then read back and written before the loop swaps the buffers.
CViewerWindow::CViewerWindow(const VIEWER_CONTENT& aContent) : content(aContent)
{
    title = "animview";
}

CViewerWindow::~CViewerWindow()
{
    delete viewer; // null after Release; here only when Run was never called
}

LRESULT CViewerWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEWHEEL && viewer)
    {
        // The high word is signed: one notch towards the user arrives as 0xFF88, which the cast
        // turns into -120 and the division into -1.0.
        const auto delta = static_cast<std::int16_t>(HIWORD(wParam));
        viewer->OnWheel(static_cast<float>(delta) / kWheelDelta);
        return 0;
    }
    return GLWindow::WindowProc(window, message, wParam, lParam);
}

void CViewerWindow::CreateScene()
{
    viewer = new CViewerScene(timer, content);
    if (!viewer->Init())
    {
        CLog::Instance().Error("animview: model %s not loaded", content.model.c_str());
        delete viewer;
        viewer = nullptr;
    }
}

void CViewerWindow::FrameScene()
{
    viewer->Frame();
    if (!viewer->PendingStill().empty())
    {
        CreateDirectory(kStillsFolder);
        const std::string path = std::string(kStillsFolder) + "/" + viewer->PendingStill();
        const CConfig& config = CConfig::Instance();
        if (!SaveClientPNG(path, config.width, config.height))
            CLog::Instance().Error("animview: still %s not written", path.c_str());
        viewer->StillTaken();
    }
    // The loop reads the quit message before its next frame, so this frame is still swapped and
    // timed.
    if (viewer->Finished())
        PostQuitMessage(0);
}

void CViewerWindow::DestroyScene()
{
    delete viewer;
    viewer = nullptr;
}

bool CViewerWindow::SaveClientPNG(const std::string& path, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<unsigned char> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 3u);
    // Rows must be packed to match the buffer: under the default alignment of 4, a width of 5
    // would take 16 bytes a row instead of 15 and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // GL gives the bottom row first; the file starts with the top row.
    stbi_flip_vertically_on_write(1);
    const int ok = stbi_write_png(path.c_str(), width, height, 3, rows.data(), width * 3);
    // The flip flag is global to stb_image_write, so it is put back for other writers.
    stbi_flip_vertically_on_write(0);
    return ok != 0;
}
