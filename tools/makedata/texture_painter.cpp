// Per-pixel painting loops and masks.
#include "tools/makedata/texture_painter.h"

#include "tools/makedata/quat_util.h"

// Both painters walk the image row by row and pass the callback the centre of a pixel as (u, v).
// PaintPixels replaces the stored colour and ShadePixels scales it, so a base must be painted
// before it is shaded. RectMask touches no image; it gives a weight from 0 to 1 that such
// callbacks can blend with.
void PaintPixels(GEN_IMAGE& image, const std::function<vec(float u, float v)>& paint)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(image.width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(image.height);
            image.Set(x, y, paint(u, v));
        }
}

float RectMask(float u, float v, float u0, float v0, float u1, float v1, float soft)
{
    if (soft <= 0.0f)
        return (u >= u0 && u <= u1 && v >= v0 && v <= v1) ? 1.0f : 0.0f;
    // Each ramp is centred on its edge: with u0 = 0.2 and soft = 0.05 it rises from u = 0.15 to
    // 0.25 and is half way at the edge itself. Multiplying the two axes rounds the corners.
    const float mu = SmoothStep(u0 - soft, u0 + soft, u) * (1.0f - SmoothStep(u1 - soft, u1 + soft, u));
    const float mv = SmoothStep(v0 - soft, v0 + soft, v) * (1.0f - SmoothStep(v1 - soft, v1 + soft, v));
    return mu * mv;
}

void ShadePixels(GEN_IMAGE& image, const std::function<float(float u, float v)>& shade)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(image.width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(image.height);
            image.Set(x, y, image.Get(x, y) * shade(u, v));
        }
}
