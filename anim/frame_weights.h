// The frame's first stage, clocks and weights: the priority budget walk of every bone's mixer, in
// lanes of bones (each contributing input's share e kept per bone), then the clock step of every
// contributing track. The usual step (an ACTIVE clock staying within its keys) draws no random
// number and touches only its track, so those steps go input position by position, as the walk
// left them; the others, and the bones mixed alone, follow bone after bone in priority order, as
// the mixers take them (tracks that end with RANDOM draw their numbers in that order).
#pragma once

#include "anim/frame_buffers.h"

#include <vector>

struct WEIGHTS_JOB
{
    const FRAME_SET* set = nullptr;           // not owned
    FRAME_CHUNK* chunk = nullptr;             // not owned: filled for the plan's bones
    const FRAME_CHUNK_PLAN* plan = nullptr;   // not owned: one of the set's chunk plans
    float dt = 0.0f;                          // seconds of frame time

    // The plan's bones lie in the set, at most FRAME_CHUNK::kBones of them, and their inputs fit
    // the chunk.
    bool Validate() const;
    // Fills the chunk's e, contributing bits, contribution counts, unspent budgets, samples and
    // inputs that take the value before them; advances the contributing tracks' clocks.
    void Run() const;
};

// The chunks of consecutive bones whose inputs fit one FRAME_CHUNK and their slot tables, for the
// bones (input k's weight index at weight_of[k], its track at tracks[k]); a bone with more inputs
// than a chunk's walk holds is marked alone. Replaces plans, lane_weights and lane_inputs.
void PlanChunks(std::vector<FRAME_BONE>& bones, const uint16_t* weight_of, CControllerGraph<vec4>* const* tracks,
                std::vector<FRAME_CHUNK_PLAN>& plans, std::vector<uint16_t>& lane_weights,
                std::vector<FRAME_INPUT>& lane_inputs);

// Bone i mixed by its mixer's own walk over its tracks' virtual Update (the described mixer, any
// kind of track): the result into set.results[i] and the tracks' target; returns the rotation the
// bone's pose is built from (PoseRotationOfBlend). The reference steps mix every bone this way.
vec4 MixAlone(const FRAME_SET& set, size_t i, float dt);
