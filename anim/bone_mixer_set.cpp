// Mixer construction in bone order, registration by bone index and the per-frame pass.
#include "anim/bone_mixer_set.h"

#include "assets/skeleton.h"

CBoneMixerSet::CBoneMixerSet(const CSkeleton* skeleton)
{
    const unsigned count = skeleton ? skeleton->GetBoneCount() : 0;
    mixers.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        mixers.emplace_back(skeleton->GetBone(static_cast<int>(i)), CBoneRotationMixer("_AnimBoneMixer"));
}

void CBoneMixerSet::Register(float* weight, signed char priority, CControllerGraph<vec4>* controller,
                             int bone_index)
{
    if (bone_index < 0 || static_cast<size_t>(bone_index) >= mixers.size())
        return;
    mixers[static_cast<size_t>(bone_index)].second.RegisterController(controller, weight, priority);
}

void CBoneMixerSet::Update(float dt)
{
    for (auto& [bone, mixer] : mixers)
    {
        mixer.CBoneRotationMixer::Update(dt); // the concrete type is known: no virtual dispatch
        if (mixer.HasNodes())
            bone->RebuildPose();
    }
}

const CBoneRotationMixer* CBoneMixerSet::GetMixer(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mixers.size())
        return nullptr;
    return &mixers[static_cast<size_t>(index)].second;
}
