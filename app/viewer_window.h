// CViewerWindow: the viewer's application window - the same window, contexts, subsystems and loop
// as the demo's, hosting the viewer scene instead: it hands the scene the mouse wheel, takes the
// stills the scene asks for (PNG through stb_image_write, into screenshots/) and ends the loop when
// a stills run is done.
#pragma once

#include "app/gl_window.h"
#include "viewer/viewer_content.h"

#include <string>

class CViewerScene;

class CViewerWindow final : public GLWindow
{
public:
    static constexpr const char* kStillsFolder = "screenshots";
    static constexpr int kWheelDelta = 120; // wheel units per notch

    explicit CViewerWindow(const VIEWER_CONTENT& content);
    ~CViewerWindow() override;

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    CViewerScene* GetViewerScene() const { return viewer; }

    // RGB pixels of the client area, top row first, into path as PNG; false when it cannot be written.
    static bool SaveClientPNG(const std::string& path, int width, int height);

protected:
    void ReadAhead() override {} // its models are found in the folder once the window runs
    void CreateScene() override;
    void FrameScene() override;
    void DestroyScene() override;
    bool HasScene() const override { return viewer != nullptr; }

private:
    VIEWER_CONTENT content;
    CViewerScene* viewer = nullptr; // owned: null before InitGL, after Release, or when the model failed
};
