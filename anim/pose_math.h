// A bone's animated local pose, in plain scalar code: the readable reference the frame's pose stage
// (anim/frame_pose.h) equals bit for bit. Used by CBone::RebuildPose and the bone mixers' described
// steps; no state.
#pragma once

#include "math/mat4.h"
#include "math/vec.h"
#include "math/vec4.h"

#include <cmath>

// The rotation a pose is built from: q scaled to unit length, q * (1 / sqrt(q . q)); a zero (or not
// finite-length) q is used as it is, so a zero rotation still gives the identity block. The blend of
// a cross-fade is shorter than 1 and would otherwise scale the bone.
inline vec4 PoseRotation(const vec4& q)
{
    const float d = Dot4(q, q);
    if (!(d > 0.0f) || !std::isfinite(d))
        return q;
    return q * (1.0f / std::sqrt(d));
}

// pose = bind_local * M, M the identity with the rotation block of PoseRotation(rotation) and the
// translation position: the animated transform relative to the parent.
inline void BuildPose(const mat4& bind_local, const vec4& rotation, const vec& position, mat4& pose)
{
    mat4 m;
    m.SetRotation(PoseRotation(rotation));
    m.SetTranslation(position);
    pose = bind_local * m;
}
