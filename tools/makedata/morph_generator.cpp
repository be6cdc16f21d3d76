// A UV sphere and four shapes defined as functions of each vertex's direction from the centre.
#include "tools/makedata/morph_generator.h"

#include "tools/makedata/mesh_builder.h"
#include "tools/makedata/quat_util.h"
#include "tools/makedata/texture_painter.h"

#include <algorithm>
#include <cmath>

namespace
{
// The ball sits on the plaza in front of the camera's approach; the demo scales the model by 2 about
// the origin, which puts it at (300, 134, 250) with a radius of 50, above the plaza's pedestal.
const vec kCentre(150.0f, 67.0f, 125.0f);
constexpr float kRadius = 25.0f;
constexpr int kRings = 32;
constexpr int kSegments = 48;

vec RoundedCube(const vec& d)
{
    const float p = 10.0f;
    const float n = std::pow(
        std::pow(std::fabs(d.x), p) + std::pow(std::fabs(d.y), p) + std::pow(std::fabs(d.z), p), 1.0f / p);
    return d * (24.0f / n);
}

vec Star(const vec& d)
{
    // Twelve spikes along the directions of an icosahedron's corners.
    const float g = 1.618034f;
    const vec corners[12] = {vec(-1, g, 0), vec(1, g, 0), vec(-1, -g, 0), vec(1, -g, 0),
                             vec(0, -1, g), vec(0, 1, g), vec(0, -1, -g), vec(0, 1, -g),
                             vec(g, 0, -1), vec(g, 0, 1), vec(-g, 0, -1), vec(-g, 0, 1)};
    float spike = 0.0f;
    for (vec c : corners)
    {
        c.Normalize();
        spike = std::max(spike, std::pow(std::max(0.0f, Dot(c, d)), 20.0f));
    }
    return d * (kRadius * (0.82f + 0.75f * spike));
}

vec TwistedColumn(const vec& d)
{
    // Tall and thin, with four flutes turning half a revolution from bottom to top.
    const float y = d.y;
    const float theta = std::atan2(d.x, d.z) + kPi * 0.5f * (y + 1.0f);
    const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float r = kRadius * 0.5f * ring * (1.0f + 0.35f * std::cos(4.0f * theta));
    const float horiz = std::sqrt(d.x * d.x + d.z * d.z);
    const float cx = horiz > 1e-6f ? d.x / horiz : 0.0f, cz = horiz > 1e-6f ? d.z / horiz : 0.0f;
    return vec(cx * r, kRadius * 1.55f * y, cz * r);
}

vec Saucer(const vec& d)
{
    // Flat and wide with eight petals on the rim that curl up and down.
    const float theta = std::atan2(d.x, d.z);
    const float horiz = std::sqrt(d.x * d.x + d.z * d.z);
    const float petals = std::cos(8.0f * theta);
    const float r = kRadius * 1.5f * (1.0f + 0.12f * petals);
    return vec(d.x * r, kRadius * (0.32f * d.y + 0.18f * petals * horiz * horiz), d.z * r);
}

vec Target(int t, const vec& d)
{
    switch (t)
    {
    case 0:
        return RoundedCube(d);
    case 1:
        return Star(d);
    case 2:
        return TwistedColumn(d);
    default:
        return Saucer(d);
    }
}
} // namespace

void BuildMorphModel(GEN_MODEL& model)
{
    model.materials.push_back(GEN_MATERIAL{"morph_ball", kMorphTexture});
    model.meshes.emplace_back();
    GEN_MESH& mesh = model.meshes.back();
    mesh.name = "morph_ball";
    mesh.material = 0;
    CMeshBuilder b(mesh);
    b.Ellipsoid(kCentre, vec(kRadius, kRadius, kRadius), kRings, kSegments, UV{0, 0}, UV{1, 1});
}

std::vector<float> BuildMorphTargets(const GEN_MODEL& model)
{
    const std::vector<GEN_VERTEX>& verts = model.meshes.front().vertices;
    std::vector<float> data;
    data.reserve(verts.size() * kMorphTargetCount * 4);
    for (int t = 0; t < kMorphTargetCount; ++t)
    {
        std::vector<vec> offsets;
        float largest = 0.0f;
        for (const GEN_VERTEX& v : verts)
        {
            vec d = v.position - kCentre;
            d.Normalize();
            const vec o = Target(t, d) - (v.position - kCentre);
            offsets.push_back(o);
            largest = std::max(largest, o.Length());
        }
        for (const vec& o : offsets)
        {
            data.push_back(o.x);
            data.push_back(o.y);
            data.push_back(o.z);
            data.push_back(largest > 0.0f ? o.Length() / largest : 0.0f);
        }
    }
    return data;
}

GEN_IMAGE PaintMorphTexture()
{
    GEN_IMAGE image(256, 256, 3);
    const vec bands[6] = {Rgb(235, 80, 60),  Rgb(250, 190, 60), Rgb(90, 190, 90),
                          Rgb(60, 150, 220), Rgb(140, 90, 210), Rgb(240, 240, 235)};
    PaintPixels(image,
                [&](float u, float v)
                {
                    const int band = std::min(5, static_cast<int>(v * 6.0f));
                    vec c = bands[band];
                    // Meridians every 1/12 of the way round and a thin line between the bands.
                    const float mu = std::fabs(std::fmod(u * 12.0f, 1.0f) - 0.5f);
                    const float mv = std::fabs(std::fmod(v * 6.0f, 1.0f) - 0.5f);
                    if (mu > 0.45f || mv > 0.46f)
                        c = c * 0.35f;
                    // Alternate cells a little lighter, like the panels of a ball.
                    if ((static_cast<int>(u * 12.0f) + band) % 2 == 0)
                        c = MixColor(c, vec(1, 1, 1), 0.18f);
                    return c;
                });
    return image;
}
