// The frame's second stage, sampling: the value of every contributing input whose track writes one,
// input position by position as the clock steps left them, each position with a hint of its own (a
// position's tracks mostly belong to one clip, at one time over keys at the same times): the key
// segment found from the position's hint or the track's cursor; then the key slerps several at a
// time, their sines in one batch; last, the inputs whose tracks write nothing take the value
// written before them.
#pragma once

#include "anim/frame_buffers.h"

struct SAMPLING_JOB
{
    const FRAME_SET* set = nullptr;   // not owned
    FRAME_CHUNK* chunk = nullptr;     // not owned: after the clocks and weights stage
    SEGMENT_HINT* hints = nullptr;    // not owned: kHintRounds of them, kept from chunk to chunk

    bool Validate() const;
    // Fills the chunk's value of every contributing input; moves the tracks' cursors.
    void Run() const;
};
