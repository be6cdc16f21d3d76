// DIB (Windows/OS/2 bitmap) decoder standing in for a DIB image loader: 8-bit RGB rows, bottom row
// first. Used by CImage::LoadBMP. It checks every header field against the bytes present before it
// allocates, so a hostile file is refused at once; it shows no UI and logs nothing (callers do).
#pragma once

#include <cstddef>
#include <vector>

// Largest picture accepted: each side at most kMaxDIBSide pixels, at most kMaxDIBPixels in all.
constexpr int kMaxDIBSide = 16384;
constexpr long long kMaxDIBPixels = 1LL << 24;

struct DIB_IMAGE
{
    int sizeX = 0;                   // pixels per row
    int sizeY = 0;                   // number of rows
    std::vector<unsigned char> data; // sizeX * sizeY * 3 bytes: R, G, B, rows bottom to top, no padding
};

// Decodes a bitmap held in memory. Reads 1, 2, 4, 8 bits (palette, RLE4/RLE8 too), 16 and 32 bits
// (default layout or bit fields) and 24 bits, bottom-up or top-down, with core, OS/2 2.x and
// version 1-5 info headers; alpha is dropped. False (image emptied) for anything else.
bool DecodeDIBImage(const unsigned char* bytes, size_t size, DIB_IMAGE& image);

// Reads the file through the file layer and decodes it; false when it cannot be read or decoded.
bool LoadDIBImage(const char* path, DIB_IMAGE& image);
