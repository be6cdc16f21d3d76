// The frame's first stage, clocks and weights: for each bone of a chunk, the priority budget walk
// over its mixer's inputs (each contributing input's share e kept per bone) and the clock step of
// every contributing track, bone after bone in priority order, as the mixers take them (tracks that
// end with RANDOM draw their numbers in that order). Bones mixed alone are mixed here, at their turn.
#pragma once

#include "anim/frame_buffers.h"

struct WEIGHTS_JOB
{
    const FRAME_SET* set = nullptr; // not owned
    FRAME_CHUNK* chunk = nullptr;   // not owned: filled from first_bone on
    size_t first_bone = 0, end_bone = 0;
    float dt = 0.0f; // seconds of frame time

    // The bones lie in the set, at most FRAME_CHUNK::kBones of them, and their inputs fit the chunk.
    bool Validate() const;
    // Fills the chunk's share counts, unspent budgets, shares (e, sampled or taking the value
    // before) and rounds; advances the contributing tracks' clocks.
    void Run() const;
};

// Bone i mixed by its mixer's own walk over its tracks' virtual Update (the described mixer, any
// kind of track): the result into set.results[i] and the tracks' target; returns the rotation the
// bone's pose is built from (PoseRotationOfBlend). The reference steps mix every bone this way.
vec4 MixAlone(const FRAME_SET& set, size_t i, float dt);
