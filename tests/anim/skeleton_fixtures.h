// Small skeletons and clip files for the clip, mixer, channel and animated-skeleton tests; built
// with the writers in the current (temporary) folder.
#pragma once

#include "core/mem_file.h"
#include "anim/skeleton.h"
#include "tools/writers/animation_writer.h"
#include "tools/writers/skeleton_writer.h"
#include "support/log_text.h"

#include <cmath>
#include <string>
#include <vector>

namespace fixtures
{
// Rotation by degrees about a unit axis as a quaternion (x, y, z, w).
inline vec4 AxisAngle(const vec& axis, float degrees)
{
    const float h = degrees * 3.14159265f / 360.0f;
    const float s = std::sin(h);
    return vec4(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

// A chain root -> b1 -> b2 ... of count bones named "b0", "b1", ..., each 1 above its parent.
inline std::vector<BONE_RECORD> Chain(int count)
{
    std::vector<BONE_RECORD> bones;
    for (int i = 0; i < count; ++i)
        bones.push_back({"b" + std::to_string(i), i - 1, vec(0, i == 0 ? 0.0f : 1.0f, 0), vec4(0, 0, 0, 1)});
    return bones;
}

// Writes the records to "bones.bin" and loads them into s.
inline bool LoadSkeleton(CSkeleton& s, const std::vector<BONE_RECORD>& bones)
{
    CBinaryWriter w;
    WriteBoneRecords(w, bones);
    if (!w.SaveTo("bones.bin"))
        return false;
    CMemFile f("bones.bin");
    return !f.IsError() && s.Load(f, static_cast<unsigned>(bones.size()));
}

// A rotation track: keys at the given frames, all with the same rotation.
inline ANIM_BONE_BLOCK RotationBlock(int bone, const std::vector<float>& frames, const vec4& q)
{
    ANIM_BONE_BLOCK b;
    b.bone_id = bone;
    for (float f : frames)
        b.rotation_keys.push_back({f, q});
    return b;
}

inline std::string ClipBytes(const ANIM_CLIP& clip)
{
    CBinaryWriter w;
    WriteAnimation(w, clip);
    return w.Str();
}

inline bool SaveBytes(const std::string& path, const std::string& bytes)
{
    CBinaryWriter w;
    w.PutRaw(bytes.data(), bytes.size());
    return w.SaveTo(path.c_str());
}
} // namespace fixtures
