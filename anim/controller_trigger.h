// CControllerTrigger and CTriggerFnc: fire an action when the controller's clock reaches a time,
// once or periodically. The demo's scene actions are fired this way from the manager's update.
#pragma once

#include "anim/controller.h"

// An action a trigger fires; the trigger neither owns nor deletes it.
class CTriggerFnc
{
public:
    virtual void Fire() = 0;

protected:
    // Actions are never deleted through this interface.
    ~CTriggerFnc() = default;
};

class CControllerTrigger : public CController
{
public:
    // triggerTime in seconds of controller time; the action is not owned and must outlive the
    // trigger; a disabled trigger never does anything.
    CControllerTrigger(const std::string& aName, float triggerTime, CTriggerFnc* anAction, bool isDisabled);
    CControllerTrigger(const CControllerTrigger&) = delete; // registered once, by pointer
    CControllerTrigger& operator=(const CControllerTrigger&) = delete;
    ~CControllerTrigger() override;

    // Counts dt x speed in every state but FINISHED (SLEEPING and WAITING included); at or after the
    // trigger time fires the action, then LOOP restarts the clock at 0 and any other mode finishes.
    void Update(float dt) override;
    const char* GetTypeName() const override { return "CControllerTrigger"; }

    float GetTriggerTime() const { return trigger_time; }
    bool IsDisabled() const { return disabled; }

private:
    bool disabled = false;
    CTriggerFnc* action = nullptr; // not owned
    float trigger_time = 0.0f;     // seconds of controller time
};
