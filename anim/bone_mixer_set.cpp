// Mixer construction in bone order, registration by bone index into the flat arrays, the chunk plan,
// the described mixer step and the frame's pipeline (the options: bone_mixer_options.cpp).
#include "anim/bone_mixer_set.h"

#include "anim/curve_graph_slerp.h"
#include "anim/frame_blending.h"
#include "anim/frame_pose.h"
#include "anim/frame_sampling.h"
#include "anim/frame_translations.h"
#include "anim/frame_weights.h"
#include "anim/mixer_order.h"
#include "anim/pose_math.h"
#include "anim/root_motion.h"
#include "anim/skeleton.h"
#include "core/current_cpu.h"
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
    Plan();
}

void CBoneMixerSet::Plan()
{
    PlanChunks(bones, weight_of.data(), tracks.data(), plans, lane_weights, lane_inputs);
    PlanAdditive();
    if (!Masks())
        return;
    // Each slot's mask value beside its weight index: 1 for an unmasked weight and in empty slots.
    std::vector<float>& lane_masks = Masks()->lanes;
    lane_masks.assign(lane_weights.size(), 1.0f);
    for (const FRAME_CHUNK_PLAN& plan : plans)
        for (size_t b = plan.first_bone; b < plan.end_bone; ++b)
            for (size_t j = 0; j < bones[b].count && !bones[b].alone; ++j)
            {
                const std::vector<float>& mask = Masks()->of_weight[weight_of[bones[b].first + j]];
                if (!mask.empty())
                    lane_masks[plan.lane_weights + j * plan.stride + (b - plan.first_bone)] = mask[b];
            }
}

size_t CBoneMixerSet::WeightIndex(const float* weight) const
{
    const auto known = std::find(weights.begin() + 1, weights.end(), weight);
    return known == weights.end() ? 0 : static_cast<size_t>(known - weights.begin());
}

bool CBoneMixerSet::HasWeight(const float* weight) const
{
    return WeightIndex(weight) != 0;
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
    const size_t known = AddWeight(weight);
    if (known == 0)
        return;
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
    const auto offset = static_cast<std::ptrdiff_t>(bone.first + bone.count);
    tracks.insert(tracks.begin() + offset, controller);
    weight_of.insert(weight_of.begin() + offset, static_cast<uint16_t>(known));
    priorities.insert(priorities.begin() + offset, priority);
    if (Additive())
        Additive()->sequence.insert(Additive()->sequence.begin() + offset, Additive()->registered++);
    ++bone.count;
    bone.alone = bone.alone || !plain || twice;
    for (size_t i = static_cast<size_t>(bone_index) + 1; i < bones.size(); ++i)
        ++bones[i].first;
    SortInputs(static_cast<size_t>(bone_index));
    Plan();
}

size_t CBoneMixerSet::AddWeight(float* weight)
{
    const size_t known = WeightIndex(weight);
    if (known != 0)
        return known;
    if (weights.size() > std::numeric_limits<uint16_t>::max())
    {
        CLog::Instance().Error("CBoneMixerSet::Register - more than 65535 weights on one skeleton");
        return 0;
    }
    weights.push_back(weight);
    weight_values.push_back(0.0f);
    if (Masks())
        Masks()->of_weight.emplace_back();
    if (Additive())
    {
        Additive()->of_weight.push_back(0);
        Additive()->reference_of_weight.emplace_back();
        Additive()->given.emplace_back();
    }
    return weights.size() - 1;
}

void CBoneMixerSet::SortInputs(size_t i)
{
    const FRAME_BONE& bone = bones[i];
    ADDITIVE* additive = Additive();
    const std::vector<uint32_t> order =
        MixerOrder(bone.first, bone.count, priorities, additive ? &additive->sequence : nullptr,
                   [this](uint32_t k) { return IsAdditiveInput(k); });
    Permute(tracks, order, bone.first);
    Permute(weight_of, order, bone.first);
    Permute(priorities, order, bone.first);
    if (additive)
        Permute(additive->sequence, order, bone.first);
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
    set.lane_masks = Masks() ? Masks()->lanes.data() : nullptr;
    set.masks = Masks() ? Masks()->of_weight.data() : nullptr;
    if (Additive())
    {
        set.additive = Additive()->of_weight.data();
        set.references = Additive()->references.data();
        set.lane_additive = Additive()->lanes.data();
        set.lane_references = Additive()->lane_references.data();
        set.lane_count = lane_weights.size();
    }
    set.positions = Positions() ? &Positions()->view : nullptr;
    return set;
}

CBoneMixerSet::~CBoneMixerSet() = default;

FRAME_SET CBoneMixerSet::BeginFrame(float dt)
{
    for (size_t w = 1; w < weights.size(); ++w) // the stages read the weights as the frame started
        weight_values[w] = *weights[w];
    const FRAME_SET set = View();
    if (RootMotion())
        RootMotion()->Begin(set);
    if (Positions())
        TRANSLATIONS_JOB{&set, dt}.Run();
    if (RootMotion())
        RootMotion()->TakeTranslation(set);
    return set;
}

void CBoneMixerSet::Update(float dt)
{
    const FRAME_SET set = BeginFrame(dt);
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].count == 0 && !(Positions() && Positions()->count[i] > 0))
        {
            if (RootMotion() && i == RootMotion()->Root()) // in the bind pose: no turn, and no inputs
                RootMotion()->TakeTurn(set, vec4(0.0f, 0.0f, 0.0f, 1.0f));
            continue;
        }
        vec4 q = MixAlone(set, i, dt);
        if (RootMotion() && i == RootMotion()->Root())
            q = RootMotion()->TakeTurn(set, q);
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
    // A character that last ran on another core (a crowd's threads take characters as they come)
    // has its clocks and bones in that core's cache: ask for all of them at once, before the first
    // stage needs the first (an empty slot asks for address 0: asking never faults; a slot masked
    // to 0 never steps, so its clock is not needed). On the core it last ran on they are walked in
    // order from its own caches, and asking would only cost the asking.
    const int cpu = CurrentCpu();
    if (cpu != last_cpu || cpu < 0)
    {
        last_cpu = cpu;
        const float* const lanes = Masks() ? Masks()->lanes.data() : nullptr;
        for (size_t slot = 0; slot < lane_inputs.size(); ++slot)
            if (!lanes || lanes[slot] > 0.0f)
                __builtin_prefetch(lane_inputs[slot].clock);
        for (const FRAME_BONE& bone : bones)
            AskForLines(bone.bone, sizeof(CBone));
    }
    const FRAME_SET set = BeginFrame(dt);
    FRAME_CHUNK chunk;
    SEGMENT_HINT hints[kHintRounds];
    for (const FRAME_CHUNK_PLAN& plan : plans)
    {
        WEIGHTS_JOB{&set, &chunk, &plan, dt}.Run();
        SAMPLING_JOB{&set, &chunk, hints}.Run();
        BLENDING_JOB{&set, &chunk}.Run();
        if (RootMotion() && RootMotion()->Root() - plan.first_bone < plan.end_bone - plan.first_bone)
        {
            const size_t b = RootMotion()->Root() - plan.first_bone;
            chunk.SetPoseRotation(b, RootMotion()->TakeTurn(set, chunk.PoseRotation(b)));
        }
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
    if (Masks())
        AskFor(Masks()->lanes);
    if (Additive())
    {
        AskFor(Additive()->lanes);
        AskFor(Additive()->lane_references);
    }
    if (Positions()) // the translations stage comes first: its tracks and clocks as well
        for (CControllerGraph<vec>* track : Positions()->tracks)
        {
            __builtin_prefetch(track);
            __builtin_prefetch(&track->Clock());
        }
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
    if (!views)
        views = std::make_unique<std::unique_ptr<CBoneRotationMixer>[]>(bones.size());
    if (!views[i])
        views[i] = std::make_unique<CBoneRotationMixer>("_AnimBoneMixer");
    CBoneRotationMixer& mixer = *views[i];
    mixer.nodes.clear();
    for (uint32_t k = bones[i].first; k < bones[i].first + bones[i].count; ++k)
        if (!IsAdditiveInput(k)) // the mixer's walk: the additive inputs are no part of it
            mixer.nodes.push_back(
                CBoneRotationMixer::MIX_NODE{tracks[k], weights[weight_of[k]], priorities[k]});
    mixer.result = results[i];
    return &mixer;
}
