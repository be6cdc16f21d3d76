// Mixer construction in bone order, registration by bone index into the flat arrays, the chunk plan,
// the described mixer step and the frame's pipeline.
#include "anim/bone_mixer_set.h"

#include "anim/curve_graph_slerp.h"
#include "anim/frame_blending.h"
#include "anim/frame_pose.h"
#include "anim/frame_sampling.h"
#include "anim/frame_weights.h"
#include "anim/pose_math.h"
#include "anim/skeleton.h"
#include "core/log.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

CBoneMixerSet::CBoneMixerSet(const CSkeleton* aSkeleton) : skeleton(aSkeleton)
{
    const unsigned count = skeleton ? skeleton->GetBoneCount() : 0;
    skeleton_revision = skeleton ? skeleton->GetRevision() : 0;
    bones.resize(count);
    results.resize(count);
    for (unsigned i = 0; i < count; ++i)
        bones[i].bone = skeleton->GetBone(static_cast<int>(i));
    weights.push_back(nullptr); // index 0: the weight that is always 0
    weight_values.push_back(0.0f);
    PlanChunks(bones, weight_of.data(), tracks.data(), plans, lane_weights, lane_inputs);
}

void CBoneMixerSet::Register(float* weight, signed char priority, CControllerGraph<vec4>* controller,
                             int bone_index)
{
    if (bone_index < 0 || static_cast<size_t>(bone_index) >= bones.size() || !controller)
        return;
    FRAME_BONE& bone = bones[static_cast<size_t>(bone_index)];
    if (bone.count > 0 && controller->GetTarget() != tracks[bone.first]->GetTarget())
    {
        CLog::Instance().Error("CControllerPriorityMixer::RegisterController - parameters don't match");
        return;
    }
    if (bone.count == std::numeric_limits<decltype(bone.count)>::max())
    {
        CLog::Instance().Error("CBoneMixerSet::Register - more than 65535 inputs on one bone");
        return;
    }
    auto known = std::find(weights.begin() + 1, weights.end(), weight);
    if (known == weights.end())
    {
        if (weights.size() > std::numeric_limits<uint16_t>::max())
        {
            CLog::Instance().Error("CBoneMixerSet::Register - more than 65535 weights on one skeleton");
            return;
        }
        known = weights.insert(weights.end(), weight);
        weight_values.push_back(0.0f);
    }
    controller->SetPassive(true);

    // The stages sample a track themselves when it is the class itself over a slerp graph (a
    // subclass keeps its virtual Update) writing its own bone's rotation; a bone with any other
    // input is mixed alone.
    const CCurveGraphSlerp* slerp = dynamic_cast<const CCurveGraphSlerp*>(controller->GetGraph());
    const bool plain = typeid(*controller) == typeid(CControllerGraph<vec4>) && slerp &&
                       controller->GetTarget() == &bone.bone->Rotation();
    // A track registered twice is stepped twice a frame, in the mixers' order: its bones are
    // mixed alone, bone after bone.
    const auto before = std::find(tracks.begin(), tracks.end(), controller);
    const bool twice = before != tracks.end();
    if (twice)
        for (FRAME_BONE& other : bones)
            if (static_cast<size_t>(before - tracks.begin()) - other.first < other.count)
                other.alone = true;
    // Descending priority; equal priorities in registration order.
    const auto begin = priorities.begin() + bone.first;
    const size_t at = static_cast<size_t>(
        std::find_if(begin, begin + bone.count, [priority](signed char p) { return p < priority; }) -
        priorities.begin());
    const auto offset = static_cast<std::ptrdiff_t>(at);
    tracks.insert(tracks.begin() + offset, controller);
    weight_of.insert(weight_of.begin() + offset, static_cast<uint16_t>(known - weights.begin()));
    priorities.insert(priorities.begin() + offset, priority);
    ++bone.count;
    bone.alone = bone.alone || !plain || twice;
    for (size_t i = static_cast<size_t>(bone_index) + 1; i < bones.size(); ++i)
        ++bones[i].first;
    PlanChunks(bones, weight_of.data(), tracks.data(), plans, lane_weights, lane_inputs);
}

FRAME_SET CBoneMixerSet::View()
{
    FRAME_SET set;
    set.bones = bones.data();
    set.bone_count = bones.size();
    set.tracks = tracks.data();
    set.weight_of = weight_of.data();
    set.weights = weights.data();
    set.weight_values = weight_values.data();
    set.results = results.data();
    set.lane_weights = lane_weights.data();
    set.lane_inputs = lane_inputs.data();
    return set;
}

void CBoneMixerSet::Update(float dt)
{
    const FRAME_SET set = View();
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].count == 0)
            continue;
        const vec4 q = MixAlone(set, i, dt);
        CBone& bone = *bones[i].bone;
        BuildPose(bone.BindLocal(), q, bone.Position(), bone.Pose());
    }
}

bool CBoneMixerSet::CoversSkeleton(const CSkeleton& s) const
{
    return &s == skeleton && s.GetRevision() == skeleton_revision && s.GetBoneCount() == bones.size();
}

void CBoneMixerSet::UpdateWithMatrices(float dt)
{
    const FRAME_SET set = View();
    // The clocks (with their clips) and the bones lie apart from everything else, and in a crowd
    // they are mostly in another core's cache or none: ask for all of them at once, before the
    // first stage needs the first (an empty slot asks for address 0: asking never faults).
    for (const FRAME_INPUT& input : lane_inputs)
        __builtin_prefetch(input.clock);
    for (const FRAME_BONE& bone : bones)
        AskForLines(bone.bone, sizeof(CBone));
    for (size_t w = 1; w < weights.size(); ++w)
        weight_values[w] = *weights[w];
    FRAME_CHUNK chunk;
    SEGMENT_HINT hints[kHintRounds];
    for (const FRAME_CHUNK_PLAN& plan : plans)
    {
        WEIGHTS_JOB{&set, &chunk, &plan, dt}.Run();
        SAMPLING_JOB{&set, &chunk, hints}.Run();
        BLENDING_JOB{&set, &chunk}.Run();
        POSE_JOB{&set, &chunk}.Run();
    }
}

namespace
{
template <typename T> void AskFor(const std::vector<T>& array)
{
    AskForLines(array.data(), array.size() * sizeof(T));
}
} // namespace

void CBoneMixerSet::AskForFrame() const
{
    AskFor(bones);
    AskFor(plans);
    AskFor(lane_weights);
    AskFor(lane_inputs);
    AskFor(weights);
    AskFor(weight_values);
    AskFor(results);
    for (size_t w = 1; w < weights.size(); ++w) // the channels' weights, each in a block of its own
        __builtin_prefetch(weights[w]);
}

const CBoneRotationMixer* CBoneMixerSet::GetMixer(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= bones.size())
        return nullptr;
    const size_t i = static_cast<size_t>(index);
    views.resize(bones.size());
    if (!views[i])
        views[i] = std::make_unique<CBoneRotationMixer>("_AnimBoneMixer");
    CBoneRotationMixer& mixer = *views[i];
    mixer.nodes.clear();
    for (uint32_t k = bones[i].first; k < bones[i].first + bones[i].count; ++k)
        mixer.nodes.push_back(CBoneRotationMixer::MIX_NODE{tracks[k], weights[weight_of[k]], priorities[k]});
    mixer.result = results[i];
    return &mixer;
}
