// Mixer construction in bone order, registration by bone index, the flat input plan and the
// per-frame passes.
#include "anim/bone_mixer_set.h"

#include "anim/curve_graph_slerp.h"
#include "anim/pose_math.h"
#include "anim/skeleton.h"

#include <typeinfo>

CBoneMixerSet::CBoneMixerSet(const CSkeleton* aSkeleton) : skeleton(aSkeleton)
{
    const unsigned count = skeleton ? skeleton->GetBoneCount() : 0;
    skeleton_revision = skeleton ? skeleton->GetRevision() : 0;
    mixers.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        mixers.emplace_back(skeleton->GetBone(static_cast<int>(i)), CBoneRotationMixer("_AnimBoneMixer"));
    RebuildInputs();
}

void CBoneMixerSet::Register(float* weight, signed char priority, CControllerGraph<vec4>* controller,
                             int bone_index)
{
    if (bone_index < 0 || static_cast<size_t>(bone_index) >= mixers.size())
        return;
    mixers[static_cast<size_t>(bone_index)].second.RegisterController(controller, weight, priority);
    RebuildInputs();
}

void CBoneMixerSet::RebuildInputs()
{
    inputs.clear();
    first_input.assign(1, 0);
    for (const auto& pair : mixers)
    {
        for (const auto& node : pair.second.GetNodes())
        {
            MIX_INPUT in;
            in.track = node.controller;
            in.weight = node.weight;
            // The direct update is the track's own Update only for the class itself; a subclass
            // keeps its virtual Update.
            if (node.controller && typeid(*node.controller) == typeid(CControllerGraph<vec4>))
                in.slerp = dynamic_cast<const CCurveGraphSlerp*>(node.controller->GetGraph());
            inputs.push_back(in);
        }
        first_input.push_back(static_cast<uint32_t>(inputs.size()));
    }
}

void CBoneMixerSet::Mix(size_t i, float dt)
{
    const MIX_INPUT* first = inputs.data() + first_input[i];
    const MIX_INPUT* last = inputs.data() + first_input[i + 1];
    const auto advance = [dt](const MIX_INPUT& in)
    {
        if (in.slerp)
            in.track->UpdateWith(*in.slerp, dt);
        else
            in.track->Update(dt);
        return static_cast<const vec4*>(in.track->GetTarget());
    };
    mixers[i].second.UpdateInputs(first, last, first->track->GetTarget(), advance);
}

void CBoneMixerSet::Update(float dt)
{
    for (size_t i = 0; i < mixers.size(); ++i)
    {
        if (!mixers[i].second.HasNodes())
            continue;
        Mix(i, dt);
        mixers[i].first->RebuildPose();
    }
}

bool CBoneMixerSet::CoversSkeleton(const CSkeleton& s) const
{
    return &s == skeleton && s.GetRevision() == skeleton_revision && s.GetBoneCount() == mixers.size();
}

void CBoneMixerSet::UpdateWithMatrices(float dt)
{
    for (size_t i = 0; i < mixers.size(); ++i)
    {
        CBone& bone = *mixers[i].first;
        mat4& pose = bone.Pose();
        if (mixers[i].second.HasNodes())
        {
            Mix(i, dt);
            BuildPose(bone.BindLocal(), bone.Rotation(), bone.Position(), pose);
        }
        else
            pose = bone.BindLocal();
        const CBone* parent = bone.GetParent();
        if (parent)
            MulMat4(parent->World(), pose, bone.World());
        else
            bone.World() = pose;
        MulMat4(bone.World(), bone.InverseBind(), pose);
    }
}

const CBoneRotationMixer* CBoneMixerSet::GetMixer(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mixers.size())
        return nullptr;
    return &mixers[static_cast<size_t>(index)].second;
}
