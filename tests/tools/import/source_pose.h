// The pose Assimp's own keys give the source's nodes at a time (positions and scales lerped,
// rotations slerped, each held before its first and after its last key; a node without a channel
// keeps its transform): what the tests hold the imported clips against.
#pragma once

#include <assimp/scene.h>

#include <algorithm>

namespace importfix
{
using DMAT4 = aiMatrix4x4t<double>;

template <typename KEY> unsigned KeySegment(const KEY* keys, unsigned n, double ticks, double& fraction)
{
    fraction = 0.0;
    unsigned i = 0;
    while (i + 1 < n && keys[i + 1].mTime <= ticks)
        ++i;
    if (i + 1 < n && ticks > keys[i].mTime && keys[i + 1].mTime > keys[i].mTime)
        fraction = (ticks - keys[i].mTime) / (keys[i + 1].mTime - keys[i].mTime);
    return i;
}

inline aiVector3t<double> VectorKeyAt(const aiVectorKey* keys, unsigned n, double ticks)
{
    double f = 0.0;
    const unsigned i = KeySegment(keys, n, ticks, f);
    const aiVector3t<double> a(keys[i].mValue.x, keys[i].mValue.y, keys[i].mValue.z);
    if (f == 0.0)
        return a;
    const aiVector3t<double> b(keys[i + 1].mValue.x, keys[i + 1].mValue.y, keys[i + 1].mValue.z);
    return a + (b - a) * f;
}

inline aiQuaterniont<double> QuatKeyAt(const aiQuatKey* keys, unsigned n, double ticks)
{
    double f = 0.0;
    const unsigned i = KeySegment(keys, n, ticks, f);
    const auto at = [&](unsigned k) // at unit length, as the runtime slerps
    {
        return aiQuaterniont<double>(keys[k].mValue.w, keys[k].mValue.x, keys[k].mValue.y, keys[k].mValue.z)
            .Normalize();
    };
    if (f == 0.0)
        return at(i);
    aiQuaterniont<double> out;
    aiQuaterniont<double>::Interpolate(out, at(i), at(i + 1), f);
    return out.Normalize();
}

inline DMAT4 ToDouble4(const aiMatrix4x4& m)
{
    return DMAT4(m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3,
                 m.d4);
}

// The node's transform relative to its parent at seconds into the animation.
inline DMAT4 NodeLocalAt(const aiAnimation& animation, const aiNode* node, double seconds)
{
    const double ticks = seconds * (animation.mTicksPerSecond > 0.0 ? animation.mTicksPerSecond : 25.0);
    const DMAT4 rest = ToDouble4(node->mTransformation);
    for (unsigned c = 0; c < animation.mNumChannels; ++c)
    {
        const aiNodeAnim* ch = animation.mChannels[c];
        if (ch->mNodeName != node->mName)
            continue;
        aiVector3t<double> scale, position;
        aiQuaterniont<double> rotation;
        rest.Decompose(scale, rotation, position);
        if (ch->mNumPositionKeys > 0)
            position = VectorKeyAt(ch->mPositionKeys, ch->mNumPositionKeys, ticks);
        if (ch->mNumRotationKeys > 0)
            rotation = QuatKeyAt(ch->mRotationKeys, ch->mNumRotationKeys, ticks);
        if (ch->mNumScalingKeys > 0)
            scale = VectorKeyAt(ch->mScalingKeys, ch->mNumScalingKeys, ticks);
        return DMAT4(scale, rotation, position);
    }
    return rest;
}

// The node's transform in the scene at seconds into the animation (null: the rest pose).
inline DMAT4 NodeGlobalAt(const aiAnimation* animation, const aiNode* node, double seconds)
{
    DMAT4 m;
    for (const aiNode* n = node; n; n = n->mParent)
        m = (animation ? NodeLocalAt(*animation, n, seconds) : ToDouble4(n->mTransformation)) * m;
    return m;
}
} // namespace importfix
