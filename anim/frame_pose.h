// The frame's last stage: per bone of a chunk, in bone order (parents first), the animated local
// pose bind_local * T(position) * R(rotation at unit length), the world matrix parent world * pose
// and the skinning matrix world * inverse_bind, with the products of mat4's operator* in its order.
// The rotation blocks of several bones are built at once, a bone a lane; a bone without mixer
// inputs (rotations, or positions with translation tracks on) keeps bind_local as its pose.
#pragma once

#include "anim/frame_buffers.h"

struct POSE_JOB
{
    const FRAME_SET* set = nullptr; // not owned
    FRAME_CHUNK* chunk = nullptr;   // not owned: after the blending stage

    bool Validate() const;
    // Writes World() and Pose() (the skinning matrix) of the chunk's bones; reads their parents'
    // World(), so the chunks run in bone order.
    void Run() const;
};
