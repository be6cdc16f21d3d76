// GEN_IMAGE: an 8-bit RGB or RGBA picture in memory, rows bottom to top (row 0 is texture v = 0), so
// pixel (x, y) is texture coordinate (x / width, y / height). Painted by the texture generators.
#pragma once

#include "math/vec.h"

#include <cstdint>
#include <vector>

struct GEN_IMAGE
{
    int width = 0;
    int height = 0;
    int channels = 3; // 3: R, G, B; 4: R, G, B, A
    std::vector<uint8_t> pixels;

    GEN_IMAGE() = default;
    GEN_IMAGE(int w, int h, int c) : width(w), height(h), channels(c), pixels(size_t(w) * h * c, 255) {}

    uint8_t* At(int x, int y) { return &pixels[(size_t(y) * width + x) * channels]; }
    const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * width + x) * channels]; }

    // Colour components in 0..1, clamped and rounded; alpha untouched.
    void Set(int x, int y, const vec& rgb);
    vec Get(int x, int y) const;
};
