// The frame's third stage, blending: layer by layer across the chunk's bones, several bones a
// vector, each bone's shares folded in priority order as its mixer folds them (the first share times
// its e, every later one by the mixer's slerp at its e, the slerps' arc cosines and sines of a round
// taken in one batch). The blends become the mixers' results and the bones' rotations; what each
// bone's pose is built from follows (PoseRotationOfBlend: the unspent budget to the bind pose).
#pragma once

#include "anim/frame_buffers.h"

struct BLENDING_JOB
{
    const FRAME_SET* set = nullptr; // not owned
    FRAME_CHUNK* chunk = nullptr;   // not owned: after the sampling stage

    bool Validate() const;
    // Writes set->results and the rotations of the chunk's mixed bones, and the chunk's
    // pose_rotation of every bone not mixed alone.
    void Run() const;
};
