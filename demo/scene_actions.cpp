// The demo scene's timed actions: walk/run switching and the morph-target cycle.
#include "demo/scene_actions.h"

#include "anim/animated_skeleton.h"
#include "anim/controller_manager.h"
#include "anim/controller_path.h"
#include "anim/morph_target_controller.h"
#include "assets/model.h"
#include "demo/scene.h"

namespace
{
const int kWalkClip = 0;
const int kRunClip = 1;
} // namespace

void SceneActions1::Fire()
{
    CController* found = CControllerManager::Instance().GetController(CScene::kCharacterPathName);
    // The name belongs to the scene's path controller; anything else under it has no velocity.
    CControllerPath* path = dynamic_cast<CControllerPath*>(found);
    CAnimatedSkeleton* skeleton = scene->GetCharacterSkeleton();
    running = !running;
    if (skeleton)
        skeleton->PlayAnimation(running ? kRunClip : kWalkClip);
    if (path)
        path->GetVelocity() = running ? kRunVelocity : kWalkVelocity;
}

void SceneActions2::Fire()
{
    CMorphTargetController* morph = scene->GetMorphController();
    if (!morph)
        return;
    morph->DisableTarget(target);
    target = target < kLastTarget ? target + 1 : 0;
    morph->EnableTarget(target);
}
