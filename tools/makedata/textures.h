// The renderer's own textures for the run folder: the fallback "textury/checker.bmp" and the font
// atlas "textury/font.tga" (16 x 16 cells of 16 pixels, glyphs rasterised with FreeType). Called by
// the data generator's main; deterministic for a given font file and FreeType release.
#pragma once

#include <string>

// The DejaVu Sans Mono file that Debian's fonts-dejavu-core installs.
constexpr const char* kAtlasFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// 64 x 64 24-bit BMP of 8-pixel squares in two greys.
bool WriteCheckerTexture(const std::string& path);

// 256 x 256 32-bit TGA: white glyphs whose alpha is the coverage, on a transparent background.
// Character code k sits in column k % 16, row k / 16 counted from the top, left-aligned in its cell
// so that the font's 13-pixel advance reads evenly; codes 32-126 and 160-255 (Latin-1) are drawn.
bool WriteFontAtlas(const std::string& path, const std::string& fontFile = kAtlasFontFile);

// Both files into runDir/textury (which must exist); prints what failed and returns false.
bool WriteRendererTextures(const std::string& runDir);
