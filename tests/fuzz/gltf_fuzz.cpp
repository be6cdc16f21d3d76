// Fuzzes the importer's own reading of a glTF: the container (a .glb's chunks, the JSON text) and
// the animation samplers Assimp does not hand over (their accessors, buffer views and buffers: the
// binary chunk or a base64 data URI). An input starting with "glTF" is a .glb, any other a .gltf.
// The properties checked are those the clip sampler relies on: every curve's keys ascend, hold
// finite numbers and come with as many values (and tangents) as the curve's width asks for.
#include "fuzz/fuzz_support.h"

#include "tools/import/gltf_container.h"
#include "tools/import/gltf_samplers.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
bool Finite(const std::vector<double>& values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

void CheckCurve(const SOURCE_CURVE& c)
{
    const size_t keys = c.ticks.size();
    Require(keys > 0 && c.seconds.size() == keys, "a curve has its keys' times");
    Require(c.width == 3 || c.width == 4, "a curve is a translation or a rotation");
    Require(c.values.size() == keys * c.width, "a value per key");
    if (c.interpolation == CURVE_INTERPOLATION::CUBIC_SPLINE)
        Require(c.in_tangents.size() == keys * c.width && c.out_tangents.size() == keys * c.width,
                "a spline has both tangents per key");
    for (size_t k = 1; k < keys; ++k)
        Require(c.ticks[k - 1] < c.ticks[k], "key times ascend");
    Require(Finite(c.ticks) && Finite(c.seconds) && Finite(c.values) && Finite(c.in_tangents) &&
                Finite(c.out_tangents),
            "every number is finite");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    const char* path = binary ? "t.glb" : "t.gltf";
    WriteInput(path, data, size);
    GLTF_CONTAINER container;
    std::string error;
    if (!ReadGltfContainer(path, container, error))
    {
        Require(!error.empty(), "a refused container says why");
        return 0;
    }
    Require(container.gltf, "a .glb or .gltf path is read as glTF");
    std::vector<ANIMATION_CURVES> curves;
    if (!ReadGltfCurves(container, ".", curves, error))
    {
        Require(!error.empty(), "refused samplers say why");
        return 0;
    }
    for (const ANIMATION_CURVES& animation : curves)
    {
        for (const auto& entry : animation.rotations)
        {
            CheckCurve(entry.second);
            Require(entry.second.width == 4, "a rotation has four values per key");
        }
        for (const auto& entry : animation.translations)
        {
            CheckCurve(entry.second);
            Require(entry.second.width == 3, "a translation has three values per key");
        }
    }
    return 0;
}
