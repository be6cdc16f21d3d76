// SceneActions1 and SceneActions2: the demo scene's two timed actions, fired by its trigger
// controllers from inside the controller manager's update. Members of the scene, which they act on.
#pragma once

#include "anim/controller_trigger.h"

class CScene;

// Switches the character between walking (clip 0, velocity 80) and running (clip 1, velocity 170).
class SceneActions1 final : public CTriggerFnc
{
public:
    static constexpr float kRunVelocity = 170.0f; // path units per second
    static constexpr float kWalkVelocity = 80.0f; // path units per second

    explicit SceneActions1(CScene* aScene) : scene(aScene) {}
    void Fire() override;

    bool IsRunning() const { return running; }

private:
    CScene* scene = nullptr; // not owned: the scene holding this action
    bool running = false;
};

// Shows the next morph target of the morph mesh: 1, 2, 3, 0, 1, ... each fading in over a second
// while the one before fades out.
class SceneActions2 final : public CTriggerFnc
{
public:
    static constexpr int kLastTarget = 3; // the cycle runs over targets 0 .. 3

    explicit SceneActions2(CScene* aScene) : scene(aScene) {}
    void Fire() override;

    int GetTarget() const { return target; }

private:
    CScene* scene = nullptr; // not owned: the scene holding this action
    int target = 0;          // the morph target being shown
};
