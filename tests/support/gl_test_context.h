// GLTestContext: a window with a current OpenGL context for `gl` tests, made through the platform
// layer the way the application makes its own (legacy compatibility context, GLEW initialised).
// Records every GL debug message of type error and reads pixels back from the back buffer.
#pragma once

#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class GLTestContext
{
public:
    // A client area of width x height pixels; hidden unless visible is true.
    explicit GLTestContext(int width = 256, int height = 256, bool visible = false);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete; // owns the window and the context
    GLTestContext& operator=(const GLTestContext&) = delete;

    // False when the window or the context could not be made; FailureReason says why.
    bool Ok() const { return hglrc != nullptr; }
    const std::string& FailureReason() const { return failure; }

    int Width() const { return width; }
    int Height() const { return height; }
    HWND Window() const { return hwnd; }
    HDC DC() const { return hdc; }
    HGLRC Context() const { return hglrc; }

    // True when the driver offers debug output (GL_KHR_debug, GL 4.3 or GL_ARB_debug_output).
    bool DebugOutputAvailable() const { return debugOutput; }
    // GL debug messages of type error since construction or the last ClearErrors.
    int ErrorCount() const { return static_cast<int>(errors.size()); }
    const std::vector<std::string>& Errors() const { return errors; }
    void ClearErrors() { errors.clear(); }
    // Takes every pending glGetError code; returns how many there were (0: none).
    int DrainGLErrors();

    // RGBA8 pixels of the rectangle from the back buffer, bottom row first (GL order).
    std::vector<std::uint8_t> ReadPixels(int x, int y, int w, int h) const;
    // One RGBA8 pixel of the back buffer; (0, 0) is the bottom-left corner.
    std::array<std::uint8_t, 4> Pixel(int x, int y) const;
    // Presents the back buffer (its content is undefined afterwards).
    void Swap();

    // Called by the GL debug callback.
    void OnDebugMessage(unsigned type, const char* message);

private:
    int width;
    int height;
    std::string className;
    std::string failure;
    HWND hwnd = nullptr;   // owned
    HDC hdc = nullptr;     // not owned: the window's own device context
    HGLRC hglrc = nullptr; // owned
    bool debugOutput = false;
    std::vector<std::string> errors;
};
