// Small painting helpers shared by the texture generators: colour mixing, per-pixel painting from a
// function of the texture coordinate, rectangles and soft shading. Deterministic and seam-aware.
#pragma once

#include "tools/makedata/gen_image.h"

#include <functional>

inline vec MixColor(const vec& a, const vec& b, float t)
{
    return a + (b - a) * t;
}
// Colour from 0-255 components.
inline vec Rgb(int r, int g, int b)
{
    return vec(r / 255.0f, g / 255.0f, b / 255.0f);
}

// Calls paint(u, v) at every pixel centre (u, v in [0, 1), v = 0 the bottom row) and stores the colour.
void PaintPixels(GEN_IMAGE& image, const std::function<vec(float u, float v)>& paint);

// 1 inside the rectangle [u0, u1] x [v0, v1], 0 outside, with an edge softened over `soft`.
float RectMask(float u, float v, float u0, float v0, float u1, float v1, float soft);

// Multiplies every pixel by shade(u, v).
void ShadePixels(GEN_IMAGE& image, const std::function<float(float u, float v)>& shade);
