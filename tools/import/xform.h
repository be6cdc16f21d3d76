// Double-precision transforms for the importer, on Assimp's own matrix and quaternion templates:
// conversions from the scene's single-precision values and the few compositions the importer needs.
#pragma once

#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
#include <assimp/scene.h>
#include <assimp/vector3.h>

using DMAT = aiMatrix4x4t<double>;
using DQUAT = aiQuaterniont<double>;
using DVEC = aiVector3t<double>;

inline DMAT ToDouble(const aiMatrix4x4& m)
{
    return DMAT(m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3,
                m.d4);
}
inline DQUAT ToDouble(const aiQuaternion& q)
{
    return DQUAT(q.w, q.x, q.y, q.z);
}
inline DVEC ToDouble(const aiVector3D& v)
{
    return DVEC(v.x, v.y, v.z);
}

// The rotation of an affine matrix with its scale taken out, normalised.
inline DQUAT RotationOf(const DMAT& m)
{
    DVEC scale, position;
    DQUAT rotation;
    m.Decompose(scale, rotation, position);
    rotation.Normalize();
    return rotation;
}
inline DVEC TranslationOf(const DMAT& m)
{
    return DVEC(m.a4, m.b4, m.c4);
}
inline DQUAT Conjugate(DQUAT q)
{
    return q.Conjugate();
}
// q rotated into the hemisphere of w <= 0, the one the files restore.
inline DQUAT NegativeW(const DQUAT& q)
{
    return q.w > 0.0 ? DQUAT(-q.w, -q.x, -q.y, -q.z) : q;
}
inline double Dot(const DQUAT& a, const DQUAT& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}
// Global transform of a node in the scene's default pose: the product of its ancestors' transforms.
inline DMAT NodeGlobal(const aiNode* node)
{
    DMAT m;
    for (const aiNode* n = node; n; n = n->mParent)
        m = ToDouble(n->mTransformation) * m;
    return m;
}
