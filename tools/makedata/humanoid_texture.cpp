// The humanoid's clothing texture: red shirt with buttons and collar, denim trousers with a belt,
// brown shoes, skin, a face and short dark hair, each painted into its atlas rectangle.
#include "tools/makedata/humanoid_atlas.h"
#include "tools/makedata/humanoid_generator.h"
#include "tools/makedata/noise.h"
#include "tools/makedata/quat_util.h"
#include "tools/makedata/texture_painter.h"

#include <algorithm>
#include <cmath>

namespace
{
const vec kSkin = Rgb(226, 176, 144);
const vec kShirt = Rgb(178, 48, 42);
const vec kDenim = Rgb(52, 72, 112);
const vec kLeather = Rgb(88, 56, 34);
const vec kHair = Rgb(58, 38, 24);

bool Inside(const ATLAS_RECT& r, float u, float v)
{
    return u >= r.u0 && u < r.u1 && v >= r.v0 && v < r.v1;
}
// Position inside a rectangle: s around (0.5 = front), and the model coordinate along the part.
float S(const ATLAS_RECT& r, float u)
{
    return (u - r.u0) / (r.u1 - r.u0);
}
float Along(const ATLAS_RECT& r, float v)
{
    return r.from + (r.to - r.from) * (v - r.v0) / (r.v1 - r.v0);
}

vec Cloth(const vec& base, float u, float v, uint32_t seed)
{
    const float n = TileNoise(u, v, 32, 3, seed);
    const float weave = 0.04f * std::sin(u * 2.0f * kPi * 180.0f) * std::sin(v * 2.0f * kPi * 180.0f);
    return base * (0.86f + 0.24f * n + weave);
}

vec Skin(float u, float v)
{
    return kSkin * (0.94f + 0.1f * TileNoise(u, v, 16, 3, 11));
}

vec Torso(float u, float v)
{
    const float s = S(kTorsoAtlas, u), y = Along(kTorsoAtlas, v);
    const float front = std::fabs(s - 0.5f);
    if (y < 94.0f)
        return Cloth(kDenim, u, v, 3);
    if (y < 98.0f) // belt with a buckle at the front
    {
        if (front < 0.025f)
            return Rgb(196, 170, 90);
        return Rgb(60, 40, 26) * (0.9f + 0.1f * TileNoise(u, v, 64, 2, 5));
    }
    // Open collar at the front of the neck, buttons below it.
    if (y > 145.0f && front < 0.04f + (y - 145.0f) * 0.012f)
        return Skin(u, v);
    vec c = Cloth(kShirt, u, v, 7);
    if (y > 149.0f)
        c = c * 0.82f; // collar
    if (front < 0.004f)
        c = c * 0.75f; // placket seam
    for (float by = 104.0f; by < 145.0f; by += 8.0f)
        if (std::fabs(y - by) < 0.8f && std::fabs(s - 0.5f - 0.012f) < 0.008f)
            c = Rgb(230, 220, 200);
    // Darker under the arms and at the sides for some depth.
    const float side = std::fabs(std::fabs(s - 0.5f) - 0.25f);
    c = c * (0.88f + 0.12f * SmoothStep(0.0f, 0.12f, side));
    return c;
}

vec Leg(float u, float v)
{
    const float s = S(kLegAtlas, u), y = Along(kLegAtlas, v);
    vec c = Cloth(kDenim, u, v, 13);
    // Outer and inner seams.
    const float seam = std::min(std::fabs(s - 0.25f), std::fabs(s - 0.75f));
    if (seam < 0.01f)
        c = c * 1.25f;
    // Knee wear and a hem at the bottom.
    const float knee =
        std::exp(-((y - 50.0f) * (y - 50.0f)) / 60.0f) * std::exp(-((s - 0.5f) * (s - 0.5f)) / 0.01f);
    c = c * (1.0f + 0.25f * knee);
    if (y < 12.0f)
        c = c * 0.8f;
    return c;
}

vec Arm(float u, float v)
{
    const float y = Along(kArmAtlas, v);
    if (y > 112.0f)
    {
        vec c = Cloth(kShirt, u, v, 17);
        if (y < 115.0f)
            c = c * 0.8f; // rolled cuff
        return c;
    }
    return Skin(u, v);
}

vec Head(float u, float v)
{
    const float s = S(kHeadAtlas, u), y = Along(kHeadAtlas, v);
    const float dx = s - 0.5f;
    const float back = std::fabs(dx);
    vec c = Skin(u, v);
    // Hair: the crown, the back of the head and short sideburns.
    // Forehead hairline, higher at the temples, above the ears at the sides, low at the nape.
    float hairline = 174.0f + 2.0f * (back / 0.2f) * (back / 0.2f);
    if (back >= 0.2f)
        hairline = back < 0.32f ? 172.0f : 161.0f;
    if (y > hairline)
        return kHair * (0.8f + 0.4f * TileNoise(u * 3.0f, v * 0.5f, 64, 3, 23));
    // Ears as darker ovals at the sides.
    for (float ex : {0.25f, 0.75f})
    {
        const float e = ((s - ex) * (s - ex)) / 0.0009f + ((y - 168.0f) * (y - 168.0f)) / 9.0f;
        if (e < 1.0f)
            c = c * (0.8f + 0.1f * e);
    }
    // Eyes, brows and mouth on the front.
    for (float ex : {0.5f - 0.058f, 0.5f + 0.058f})
    {
        const float e = ((s - ex) * (s - ex)) / 0.0006f + ((y - 169.3f) * (y - 169.3f)) / 1.1f;
        if (e < 1.0f)
            c = e < 0.35f ? Rgb(40, 60, 80) : Rgb(240, 240, 235);
        const float b = ((s - ex) * (s - ex)) / 0.0012f + ((y - 171.6f) * (y - 171.6f)) / 0.25f;
        if (b < 1.0f)
            c = kHair;
    }
    const float m = (dx * dx) / 0.0016f + ((y - 161.8f) * (y - 161.8f)) / 0.35f;
    if (m < 1.0f)
        c = Rgb(150, 70, 66);
    // Cheeks and chin shading.
    const float cheek = std::exp(-((back - 0.09f) * (back - 0.09f)) / 0.002f) *
                        std::exp(-((y - 165.0f) * (y - 165.0f)) / 6.0f);
    c = MixColor(c, Rgb(220, 130, 120), 0.25f * cheek);
    return c;
}

vec Foot(float u, float v)
{
    const float s = S(kFootAtlas, u), z = Along(kFootAtlas, v);
    const float top = std::fabs(s - 0.5f);
    if (top > 0.4f)
        return Rgb(40, 34, 30); // sole
    vec c = kLeather * (0.85f + 0.3f * TileNoise(u, v, 32, 3, 29));
    if (top < 0.06f && z > -1.0f && z < 9.0f)
    {
        const float lace = std::fabs(std::fmod(z + 10.0f, 2.0f) - 1.0f);
        if (lace < 0.3f)
            c = Rgb(220, 210, 190);
    }
    if (top > 0.33f)
        c = c * 0.75f; // welt above the sole
    return c;
}
} // namespace

GEN_IMAGE PaintHumanoidTexture()
{
    GEN_IMAGE image(512, 512, 3);
    PaintPixels(image,
                [](float u, float v)
                {
                    if (Inside(kTorsoAtlas, u, v))
                        return Torso(u, v);
                    if (Inside(kLegAtlas, u, v))
                        return Leg(u, v);
                    if (Inside(kArmAtlas, u, v))
                        return Arm(u, v);
                    if (Inside(kHeadAtlas, u, v))
                        return Head(u, v);
                    if (Inside(kFootAtlas, u, v))
                        return Foot(u, v);
                    return Skin(u, v); // neck, hands and the spare corner
                });
    return image;
}
