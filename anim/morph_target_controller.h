// CMorphTargetController: fades each morph target's weight toward 1 (enabled) or 0 (disabled) at one
// unit per second. Created by the demo scene from the loaded CMorphTargetData and registered with the
// controller manager; the frame code uploads its weights.
#pragma once

#include "anim/controller.h"

#include <memory>
#include <string>

class CMorphTargetData;

class CMorphTargetController : public CController
{
public:
    // Takes the target count of data; every target disabled with weight 0. No log line.
    CMorphTargetController(const std::string& name, const CMorphTargetData& data);
    ~CMorphTargetController() override = default;

    // ACTIVE: each weight moves by dt toward its target and is set to exactly 1 or 0 by the update
    // after it has passed the bound. SLEEPING: only the clock runs. WAITING, FINISHED: nothing.
    void Update(float dt) override;
    const char* GetTypeName() const override { return "CMorphTargetController"; }

    // Start fading target index in / out; an index outside [0, GetTargetCount()) is ignored.
    void EnableTarget(int index);
    void DisableTarget(int index);
    bool IsTargetOn(int index) const;

    // GetTargetCount() weights, packed; null when there are no targets.
    const float* GetWeights() const { return weights.get(); }
    int GetTargetCount() const { return target_count; }

private:
    std::unique_ptr<bool[]> target_on; // owned: one per target, true while fading in
    std::unique_ptr<float[]> weights;  // owned: one per target
    int target_count = 0;
};
