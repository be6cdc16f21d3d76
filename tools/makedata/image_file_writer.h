// Writes the generator's pictures as texture files in the three formats the demo reads: 24-bit BMP
// and uncompressed TGA (24 or 32 bits, bottom row first) through stb_image_write, baseline JPEG
// through libjpeg.
#pragma once

#include "tools/makedata/gen_image.h"

#include <string>

// Each returns false (and writes nothing useful) when the file cannot be written or the picture is
// not of a kind the format takes (BMP and JPEG: 3 channels; TGA: 3 or 4).
bool SaveBMP(const std::string& path, const GEN_IMAGE& image);
bool SaveTGA(const std::string& path, const GEN_IMAGE& image);
// quality 1..100; the integer DCT is used so the bytes are the same on every machine.
bool SaveJPEG(const std::string& path, const GEN_IMAGE& image, int quality);
// Chooses the writer by the extension of path (".bmp", ".tga", ".jpg"); false for any other.
bool SaveImage(const std::string& path, const GEN_IMAGE& image);
