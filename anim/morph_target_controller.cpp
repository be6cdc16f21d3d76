// Morph-weight fades.
#include "anim/morph_target_controller.h"

#include "anim/morph_target.h"

// Keeps an on/off flag and a weight per target; callers switch the flags, and Update moves the
// weights by elapsed time according to the clock's state. The count is copied here, so the target
// data may be released afterwards.
CMorphTargetController::CMorphTargetController(const std::string& name, const CMorphTargetData& data)
    : CController(name), target_count(data.GetTargetCount())
{
    if (target_count > 0)
    {
        target_on.reset(new bool[target_count]());
        weights.reset(new float[target_count]());
    }
    else
    {
        target_count = 0;
    }
}

void CMorphTargetController::Update(float dt)
{
    if (clock->state == FINISHED || clock->state == WAITING)
        return;
    if (clock->state == SLEEPING)
    {
        clock->local_time += dt;
        return;
    }
    for (int i = 0; i < target_count; ++i)
    {
        // From 0.95 with dt 0.1 the weight reaches 1.05, and the next update sets 1. Switching
        // mid-fade reverses from the current weight.
        float& w = weights[i];
        if (target_on[i])
            w = w >= 1.0f ? 1.0f : w + dt;
        else
            w = w <= 0.0f ? 0.0f : w - dt;
    }
}

void CMorphTargetController::EnableTarget(int index)
{
    if (index >= 0 && index < target_count)
        target_on[index] = true;
}

void CMorphTargetController::DisableTarget(int index)
{
    if (index >= 0 && index < target_count)
        target_on[index] = false;
}

bool CMorphTargetController::IsTargetOn(int index) const
{
    // The range tests come first because the flag array is null without targets.
    return index >= 0 && index < target_count && target_on[index];
}
