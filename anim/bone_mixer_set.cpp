// Mixer construction in bone order, registration by bone index and the per-frame pass.
#include "anim/bone_mixer_set.h"

#include "anim/skeleton.h"

namespace
{
// The inputs of a bone sit behind pointers into objects spread over the heap (controller, weight,
// graph). Asking for the controllers two bones ahead and, once those have arrived, for their graphs
// one bone ahead lets the cache misses of several bones overlap instead of queueing up. Reads only.
void PrefetchControllers(const CBoneRotationMixer& m)
{
    for (const auto& node : m.GetNodes())
    {
        __builtin_prefetch(node.controller);
        __builtin_prefetch(node.weight);
    }
}

void PrefetchGraphs(const CBoneRotationMixer& m)
{
    for (const auto& node : m.GetNodes())
        __builtin_prefetch(node.controller->GetGraph());
}
} // namespace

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
    const size_t n = mixers.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (i + 2 < n)
            PrefetchControllers(mixers[i + 2].second);
        if (i + 1 < n)
            PrefetchGraphs(mixers[i + 1].second);

        auto& [bone, mixer] = mixers[i];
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
