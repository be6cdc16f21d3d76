// The humanoid's four clips, made from periodic functions of the cycle phase: walk (1 s), run
// (0.66 s), idle (4 s of breathing and weight shift) and hello (a 2 s wave of the right arm only).
// Rotations only, relative to the bind pose, one key per frame at 30 frames per second; the last key
// repeats the first, so every clip loops without a seam. Used by makedata.
#pragma once

#include "tools/writers/animation_writer.h"

enum HUMANOID_CLIP
{
    kClipWalk,
    kClipRun,
    kClipIdle,
    kClipHello,
    kHumanoidClipCount
};

// File name of a clip ("walk.xqa", "run.xqa", "idle1.xqa", "hello.xqa").
const char* HumanoidClipFile(int clip);
// The clip's keys. Walk, run and idle key every bone of the humanoid; hello keys only the bones of
// the right arm (clavicle to hand), so on a higher channel it leaves the rest of the body alone.
ANIM_CLIP BuildHumanoidClip(int clip);
