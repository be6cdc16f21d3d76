// CImage: one picture from the texture folder "textury\" as 8-bit channels, rows bottom to top,
// tightly packed, ready for glTexImage2D. Used by OGL_TEXTURE::Load. Readers: BMP (the platform's
// DIB decoder), JPEG (libjpeg), uncompressed true-colour TGA. No GL here.
#pragma once

#include <vector>

class CImage
{
public:
    static const int kMaxPathLength = 269; // "textury\" plus the name
    // JPEG files with more scans are refused: encoders write about 10 (libjpeg's progressive
    // script), a few dozen at most; thousands only make decoding slow.
    static const int kMaxJpegScans = 500;

    CImage() = default;
    CImage(const CImage&) = delete; // owns its pixel buffer
    CImage& operator=(const CImage&) = delete;
    CImage(CImage&&) = default; // the buffer moves with it (decoded images go from a worker to the GL thread)
    CImage& operator=(CImage&&) = default;

    // Reads "textury\" + name with the reader its extension selects (the text after the first '.',
    // at most 4 characters, case-insensitive: bmp, jpg, tga; "a.old.tga" has none). Logs "Image %s
    // not found." with the path on every failure, also for names that are absolute or contain a ".."
    // component.
    bool Load(const char* name);
    // Load without the log line (safe on any thread: files and memory only); the caller reports a
    // failure with LogNotFound.
    bool LoadQuiet(const char* name);
    // The failure line of Load for name.
    static void LogNotFound(const char* name);

    // Each reader takes the full path; on failure it leaves the image empty and logs nothing.
    bool LoadBMP(const char* path);
    bool LoadJPG(
        const char* path); // colour or grey-scale (widened to RGB); CMYK and > kMaxJpegScans scans refused
    bool LoadTGA(const char* path); // image type 2, 24 or 32 bits; the origin bits are honoured

    bool alpha = false;                // four bytes R, G, B, A per pixel; else R, G, B
    std::vector<unsigned char> pixels; // width * height pixels, row 0 = bottom row; empty when none
    int bitsPerPixel = 0;              // 24 or 32 (TGA), 24 (BMP, JPEG)
    int width = 0;                     // pixels per row
    int height = 0;                    // rows

private:
    void Clear();
};

// Reads a whole file through the file layer into bytes; false when it cannot be read or is larger
// than maxBytes (bytes then empty).
bool ReadImageFile(const char* path, long maxBytes, std::vector<unsigned char>& bytes);
