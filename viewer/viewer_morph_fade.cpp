// The morph fades with a running clock.
#include "viewer/viewer_morph_fade.h"

void CViewerMorphFade::Update(float dt)
{
    const bool active = Clock().state == ACTIVE;
    CMorphTargetController::Update(dt);
    if (active)
        Clock().local_time += dt * Clock().speed;
}
