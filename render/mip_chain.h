// Mipmap chains built on the CPU: every level halves the one above with a 2 x 2 box filter, down to
// 1 x 1, so that a texture uploads all its levels itself instead of asking the driver to generate
// them (a software driver compiles a shader for its first generation per format). Used by
// OGL_TEXTURE and the image prefetch. No GL here.
#pragma once

#include <cstddef>
#include <vector>

struct MIP_LEVEL
{
    int width = 0;     // pixels per row
    int height = 0;    // rows
    size_t offset = 0; // first byte of the level in MIP_CHAIN::pixels
};

// The levels below level 0 of one image, tightly packed one after another.
struct MIP_CHAIN
{
    std::vector<MIP_LEVEL> levels;     // level 1, 2, ... down to 1 x 1; empty for a 1 x 1 image
    std::vector<unsigned char> pixels; // every level's rows, bottom row first like the image
};

// One level down: max(1, width / 2) x max(1, height / 2) pixels of channels bytes, tightly packed.
// Each channel of pixel (x, y) is the box of the source pixels (2x, 2y), (2x + 1, 2y), (2x, 2y + 1),
// (2x + 1, 2y + 1), rounded as a bilinear sample half-way between them is: the mean of each row's
// pair, rounded half up, then the mean of the two, rounded half up (Mesa's software rasteriser
// generates exactly these levels). A side of 1 pairs its pixel with itself, and an odd side leaves
// its last row or column out.
void HalveImage(const unsigned char* source, int width, int height, int channels, unsigned char* target);

// The whole chain of a width x height image (width, height > 0) of channels bytes per pixel.
void BuildMipChain(const unsigned char* pixels, int width, int height, int channels, MIP_CHAIN& chain);
