// The pose a generated glTF defines for its joints at a time, computed from the model's tracks as
// the file's samplers define them (linear keys lerped, rotations slerped; held keys held until the
// next key; cubic-spline keys on their Hermite curve, rotations normalised after): what the tests
// hold imported clips against where Assimp's keys do not tell the interpolation.
#pragma once

#include "gltf_fixture.h"
#include "source_pose.h"

#include <string>
#include <vector>

namespace importfix
{
// The track's value at seconds (the first value before its first time, the last after its last).
inline std::vector<double> TrackAt(const GEN_TRACK& t, double seconds)
{
    const size_t width = t.path == "rotation" ? 4 : 3;
    const bool cubic = t.interpolation == "CUBICSPLINE";
    const size_t stride = cubic ? 3 * width : width;
    // Per time a cubic spline's output holds the in-tangent, the value and the out-tangent.
    const auto part = [&](size_t key, size_t which)
    {
        std::vector<double> v;
        for (size_t c = 0; c < width; ++c)
            v.push_back(t.values[key * stride + (cubic ? which * width : 0) + c]);
        return v;
    };
    const size_t n = t.times.size();
    if (seconds <= t.times.front())
        return part(0, 1);
    if (seconds >= t.times.back())
        return part(n - 1, 1);
    size_t k = 0;
    while (seconds >= t.times[k + 1])
        ++k;
    const double d = static_cast<double>(t.times[k + 1]) - t.times[k];
    const double s = (seconds - t.times[k]) / d;
    const std::vector<double> v0 = part(k, 1), v1 = part(k + 1, 1);
    if (t.interpolation == "STEP")
        return v0;
    std::vector<double> out(width);
    if (!cubic && width == 4)
    {
        aiQuaterniont<double> q;
        aiQuaterniont<double>::Interpolate(q, aiQuaterniont<double>(v0[3], v0[0], v0[1], v0[2]),
                                           aiQuaterniont<double>(v1[3], v1[0], v1[1], v1[2]), s);
        return {q.x, q.y, q.z, q.w};
    }
    const std::vector<double> b0 = cubic ? part(k, 2) : v0, a1 = cubic ? part(k + 1, 0) : v1;
    for (size_t c = 0; c < width; ++c)
        out[c] = cubic ? (2 * s * s * s - 3 * s * s + 1) * v0[c] + (s * s * s - 2 * s * s + s) * d * b0[c] +
                             (-2 * s * s * s + 3 * s * s) * v1[c] + (s * s * s - s * s) * d * a1[c]
                       : v0[c] + (v1[c] - v0[c]) * s;
    if (width == 4)
    {
        const double length =
            std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
        for (double& c : out)
            c /= length;
    }
    return out;
}

// The joint's transform relative to its parent at seconds into clip 0: its rest offset and turn,
// each replaced by the clip's track of that path where the joint has one.
inline DMAT4 GeneratedLocalAt(const GEN_MODEL& model, int joint, double seconds)
{
    const size_t j = static_cast<size_t>(joint);
    aiVector3t<double> position;
    aiQuaterniont<double> rotation;
    if (j < model.skin.offsets.size())
        position =
            aiVector3t<double>(model.skin.offsets[j][0], model.skin.offsets[j][1], model.skin.offsets[j][2]);
    if (j < model.skin.turns.size())
        rotation = aiQuaterniont<double>(model.skin.turns[j][3], model.skin.turns[j][0],
                                         model.skin.turns[j][1], model.skin.turns[j][2]);
    for (const GEN_TRACK& t : model.tracks)
    {
        if (t.clip != 0 || t.joint != joint)
            continue;
        const std::vector<double> v = TrackAt(t, seconds);
        if (t.path == "rotation")
            rotation = aiQuaterniont<double>(v[3], v[0], v[1], v[2]);
        else
            position = aiVector3t<double>(v[0], v[1], v[2]);
    }
    return DMAT4(aiVector3t<double>(1.0, 1.0, 1.0), rotation, position);
}

// The joint's transform in the scene at seconds into clip 0.
inline DMAT4 GeneratedGlobalAt(const GEN_MODEL& model, int joint, double seconds)
{
    DMAT4 m;
    for (int j = joint; j >= 0; j = model.skin.parents[static_cast<size_t>(j)])
        m = GeneratedLocalAt(model, j, seconds) * m;
    return m;
}
} // namespace importfix
