// The frame's translations stage, for a set with translation tracks on: every bone's position from
// its clips' position tracks by the mixers' priority budget, linear (the first share times its e,
// later ones added at theirs; the budget left unspent goes to the bind translation, which is no
// offset), then the additive inputs' differences from their first keys, each times its weight.
// A bone no input contributes to goes back to its bind translation. It runs before the chunks, in
// the frame and in the reference steps alike (one path: the positions' clock steps, and the random
// numbers of tracks that end with RANDOM, come in the same order in both).
#pragma once

#include "anim/frame_buffers.h"

struct TRANSLATIONS_JOB
{
    const FRAME_SET* set = nullptr; // not owned: with positions
    float dt = 0.0f;                // seconds of frame time

    bool Validate() const;
    // Steps the contributing position tracks and writes the positions of the bones with inputs.
    void Run() const;
};
