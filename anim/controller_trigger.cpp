// The trigger controller.
#include "anim/controller_trigger.h"

CControllerTrigger::CControllerTrigger(const std::string& aName, float triggerTime, CTriggerFnc* anAction,
                                       bool isDisabled)
    : CController(aName), disabled(isDisabled), action(anAction), trigger_time(triggerTime)
{
    LogControllerCreated(GetName(), GetTypeName());
}

CControllerTrigger::~CControllerTrigger()
{
    LogControllerDestroyed(GetName(), GetTypeName());
}

void CControllerTrigger::Update(float dt)
{
    if (disabled || clock->state == FINISHED)
        return;
    clock->local_time += dt * clock->speed;
    if (clock->local_time < trigger_time)
        return;
    // The end mode and the clock are used after Fire returns, so the action must not delete this
    // trigger.
    if (action)
        action->Fire();
    // LOOP drops the overshoot: with a trigger time of 1.0 and the clock at 1.3, counting resumes
    // from 0, not 0.3, and one long step fires once.
    if (end_mode == LOOP)
        clock->local_time = 0.0f;
    else
        clock->state = FINISHED;
}
