// What the viewer's GL tests build their models and clips from (the two bones of their columns and
// the turn of the upper one) and how they run the viewer's frame.
#pragma once

#include "core/input.h"
#include "core/timer.h"
#include "demo/scene_fixture.h"
#include "render/renderer.h"
#include "tools/writers/animation_writer.h"
#include "tools/writers/model_writer.h"
#include "viewer/viewer_scene.h"

#include <cmath>
#include <vector>

namespace viewer_test
{
// A root bone and "top" above it at height: the column's lower half follows the root, the upper
// half the top.
inline std::vector<BONE_RECORD> RootAndTop(float height)
{
    BONE_RECORD root, top;
    root.name = "root";
    top.name = "top";
    top.parent = 0;
    top.position = vec(0.0f, height, 0.0f);
    return {root, top};
}

// Bone 1 turned about z (aboutZ) or x from one angle to another (radians) over a second.
inline ANIM_CLIP TurnOfTop(bool aboutZ, float from, float to)
{
    const auto turn = [aboutZ](float angle)
    {
        const float s = std::sin(angle / 2), c = std::cos(angle / 2);
        return aboutZ ? vec4(0.0f, 0.0f, s, c) : vec4(s, 0.0f, 0.0f, c);
    };
    ANIM_CLIP clip;
    clip.total_time = 30;
    ANIM_BONE_BLOCK block;
    block.bone_id = 1;
    block.rotation_keys = {ANIM_ROT_KEY{0.0f, turn(from)}, ANIM_ROT_KEY{30.0f, turn(to)}};
    clip.bones.push_back(block);
    return clip;
}
// One frame of the viewer as its window runs it, on the test context's fake clock (one tick).
inline void RunViewerFrame(CViewerScene& viewer, CTimer& timer)
{
    CInput::Instance().OnMessage(scene_test::Context().Window(), WM_NULL, 0, 0);
    timer.Start();
    CRenderer::Instance().Clear();
    viewer.Frame();
    scene_test::Ticks() += 1;
    timer.Stop();
}
} // namespace viewer_test
