// CConfig: the graphics settings read from "config.ini" (window client size, colour bits, full-screen
// flag) and the process's working directory. One process-wide object; it owns no resources.
#pragma once

#include <cstdint>

class CConfig
{
public:
    static const int kDirSize = 128;

    static CConfig& Instance();

    // Reads config.ini; false when it cannot be opened (values unchanged). Also refreshes workingDir.
    bool Load();
    // Writes the canonical five-line file; false when it cannot be created.
    bool Save() const;

    int16_t width = 800;            // client-area width in pixels ("sirka")
    int16_t height = 600;           // client-area height in pixels ("vyska")
    int32_t bpp = 32;               // colour bits; only the low 8 bits reach the pixel format ("bpp")
    bool fullscreen = false;        // kept and written back; the window is always framed ("fullscreen")
    char workingDir[kDirSize] = {}; // current directory, zero-terminated; empty when it does not fit

    // Back to the built-in defaults (tests use it; the program never needs it).
    void Reset() { *this = CConfig(); }

private:
    CConfig() = default;
    CConfig(const CConfig&) = default; // only Reset copies
    CConfig& operator=(const CConfig&) = default;
};
