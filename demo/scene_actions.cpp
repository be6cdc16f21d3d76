// The demo scene's timed actions: walk/run switching and the morph-target cycle.
#include "demo/scene_actions.h"

#include "anim/animated_skeleton.h"
#include "anim/controller_path.h"
#include "anim/morph_target_controller.h"
#include "assets/model.h"
#include "demo/scene.h"

// Flips the flag first, so both calls below see the new state: the first firing turns false into
// true and asks for clip 1 and velocity 170.
void SceneActions1::Fire()
{
    CControllerPath* path = scene->GetCharacterPathController();
    CAnimatedSkeleton* skeleton = scene->GetCharacterSkeleton();
    running = !running;
    if (skeleton)
        skeleton->PlayAnimation(running ? CScene::kRunClip : CScene::kWalkClip);
    if (path)
        path->GetVelocity() = running ? kRunVelocity : kWalkVelocity;
}

void SceneActions2::Fire()
{
    // Without a controller it returns before target moves, so the cycle resumes where it stopped.
    CMorphTargetController* morph = scene->GetMorphController();
    if (!morph)
        return;
    morph->DisableTarget(target);
    // Advances only after the old target is disabled, because target still names it until here; 3
    // wraps to 0.
    target = target < kLastTarget ? target + 1 : 0;
    morph->EnableTarget(target);
}
