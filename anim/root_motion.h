// CRootMotion: root motion for a skeleton's mixed playback. Each frame the root bone's horizontal
// translation and its turn about the up axis (+y) are taken out of its pose (vertical motion, and
// tilts about the other axes, stay in it) and reported as the frame's motion, which the owner
// applies to the model's transform. The motion is each contributing clip's own change since the
// last frame (its position and turn at its clock's time now against then; across a loop the rest
// of the clip up to its end plus the start of the next cycle, so a looping clip walks on), blended
// by the clips' shares of the root's budget. Owned by CBoneMixerSet; both frame paths call it at the
// same two points with the same inputs.
#pragma once

#include "anim/frame_buffers.h"
#include "math/mat4.h"
#include "math/vec.h"
#include "math/vec4.h"

#include <cstdint>
#include <vector>

// One frame's root motion, in the frame of the character as it stood the frame before: the move
// over the ground (y is 0) and the turn about +y in radians (positive: from +x towards -z).
struct ROOT_MOTION
{
    vec translation{0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;
};

class CRootMotion
{
public:
    // root: the bone whose motion is taken (its parents are taken to stand in their bind pose).
    CRootMotion(uint32_t root, const mat4& bind_local);

    uint32_t Root() const { return root; }
    // Before the frame's first stage: every root input's clock time, which its change is measured from.
    void Begin(const FRAME_SET& set);
    // After the translations stage: the root's position inputs' moves (blended into the frame's
    // translation) and the root's position put back over its bind place on the ground.
    void TakeTranslation(const FRAME_SET& set);
    // The root's pose rotation with its turn about +y (relative to the bind pose) taken out; the
    // rotation inputs' turns blended into the frame's yaw.
    vec4 TakeTurn(const FRAME_SET& set, const vec4& pose_rotation);
    // The last frame's motion (zero before the first).
    const ROOT_MOTION& Motion() const { return motion; }

    // The turn about +y of the rotation bind * R(q) * bind^-1 (q at unit length or not).
    float TurnOf(const vec4& q) const;

private:
    uint32_t root;
    float bind[9];             // the bind rotation's rows
    float removed_turn = 0.0f; // the turn taken out of the pose in the last frame
    ROOT_MOTION motion;
    // The root's inputs' clock times as the frame began, in input order (resized only when the
    // inputs change).
    std::vector<float> position_times, rotation_times;
};
