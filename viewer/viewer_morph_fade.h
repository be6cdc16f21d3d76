// CViewerMorphFade: the viewer's morph-weight fades. The morph controller keeps its own clock still
// while it fades; the viewer's runs it, so the controller list (F3) shows how long the model's
// targets have been fading in and out.
#pragma once

#include "anim/morph_target_controller.h"

class CViewerMorphFade final : public CMorphTargetController
{
public:
    using CMorphTargetController::CMorphTargetController;
    // The morph controller's Update; while active, the clock advances by dt at its speed as well.
    void Update(float dt) override;
};
