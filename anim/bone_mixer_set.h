// CBoneMixerSet: one slerp priority mixer per bone of a skeleton, shared by all animation channels
// of a CAnimatedSkeleton, which owns it. The mixers are not registered with the controller manager.
#pragma once

#include "anim/controller_graph.h"
#include "anim/priority_mixer.h"
#include "math/vec4.h"

#include <cstddef>
#include <utility>
#include <vector>

class CBone;
class CSkeleton;

using CBoneRotationMixer = CControllerPriorityMixerSlerp<CControllerGraph<vec4>>;

class CBoneMixerSet
{
public:
    // One mixer named "_AnimBoneMixer" per bone, in the skeleton's bone order.
    explicit CBoneMixerSet(const CSkeleton* skeleton);

    CBoneMixerSet(const CBoneMixerSet&) = delete; // the clips' tracks are registered with these mixers
    CBoneMixerSet& operator=(const CBoneMixerSet&) = delete;

    // Adds the track to the mixer of bone bone_index; an index outside the set is ignored.
    void Register(float* weight, signed char priority, CControllerGraph<vec4>* controller, int bone_index);

    // Every mixer blends its inputs into its bone's rotation; every bone whose mixer has inputs gets
    // its pose rebuilt from its rotation and position. Once per frame, after the channels.
    void Update(float dt);

    size_t GetMixerCount() const { return mixers.size(); }
    // Null when index is outside the set.
    const CBoneRotationMixer* GetMixer(int index) const;

private:
    std::vector<std::pair<CBone*, CBoneRotationMixer>> mixers; // bones not owned; pair i is bone i
};
