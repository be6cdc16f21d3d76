// Mixer construction in bone order, registration by bone index into the flat arrays, the chunk plan,
// the described mixer step and the frame's pipeline.
#include "anim/bone_mixer_set.h"

#include "anim/curve_graph_linear.h"
#include "anim/curve_graph_slerp.h"
#include "anim/frame_blending.h"
#include "anim/frame_pose.h"
#include "anim/frame_sampling.h"
#include "anim/frame_translations.h"
#include "anim/frame_weights.h"
#include "anim/pose_math.h"
#include "anim/root_motion.h"
#include "anim/skeleton.h"
#include "core/log.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

namespace
{
// Inputs [first, first + count) in mixer order: the plain ones before the additive ones, each by
// descending priority, equal priorities in registration order.
template <typename IS_ADDITIVE>
std::vector<uint32_t> MixerOrder(uint32_t first, uint32_t count, const std::vector<signed char>& priorities,
                                 const std::vector<uint32_t>& sequence, IS_ADDITIVE is_additive)
{
    std::vector<uint32_t> order(count);
    for (uint32_t n = 0; n < count; ++n)
        order[n] = first + n;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b)
              {
                  if (is_additive(a) != is_additive(b))
                      return is_additive(b);
                  if (priorities[a] != priorities[b])
                      return priorities[a] > priorities[b];
                  return sequence[a] < sequence[b];
              });
    return order;
}

// array's entries [first, first + order.size()) put in that order.
template <typename T> void Permute(std::vector<T>& array, const std::vector<uint32_t>& order, size_t first)
{
    std::vector<T> sorted;
    for (uint32_t k : order)
        sorted.push_back(array[k]);
    std::copy(sorted.begin(), sorted.end(), array.begin() + static_cast<std::ptrdiff_t>(first));
}
} // namespace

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

void CBoneMixerSet::PlanAdditive()
{
    if (!Additive())
        return;
    ADDITIVE& a = *Additive();
    // Each additive input's reference: the one given for its bone, else its track's first key.
    a.references.assign(tracks.size(), vec4(0.0f, 0.0f, 0.0f, 1.0f));
    for (size_t i = 0; i < bones.size(); ++i)
        for (uint32_t k = bones[i].first; k < bones[i].first + bones[i].count; ++k)
        {
            if (!IsAdditiveInput(k))
                continue;
            const uint16_t w = weight_of[k];
            const CCurveGraph<vec4>* own = tracks[k]->GetGraph();
            if (!a.given[w].empty() && a.given[w][i])
                a.references[k] = a.reference_of_weight[w][i];
            else if (own && !own->GetNodes().empty())
                a.references[k] = own->GetNodes().front().value;
        }
    // The slots' flags and references beside the weight tables.
    const size_t lanes = lane_weights.size();
    a.lanes.assign(lanes, 0.0f);
    a.lane_references.assign(4 * lanes, 0.0f);
    std::fill(a.lane_references.begin() + 3 * static_cast<std::ptrdiff_t>(lanes),
              a.lane_references.end(), 1.0f);
    for (const FRAME_CHUNK_PLAN& plan : plans)
        for (size_t b = plan.first_bone; b < plan.end_bone; ++b)
            for (size_t j = 0; j < bones[b].count && !bones[b].alone; ++j)
            {
                const size_t k = bones[b].first + j;
                if (!IsAdditiveInput(k))
                    continue;
                const size_t slot = plan.lane_weights + j * plan.stride + (b - plan.first_bone);
                const vec4& r = a.references[k];
                a.lanes[slot] = 1.0f;
                a.lane_references[slot] = r.x;
                a.lane_references[lanes + slot] = r.y;
                a.lane_references[2 * lanes + slot] = r.z;
                a.lane_references[3 * lanes + slot] = r.w;
            }
}

bool CBoneMixerSet::SetMask(const float* weight, const std::vector<float>& mask)
{
    const size_t w = WeightIndex(weight);
    if (w == 0)
    {
        CLog::Instance().Error("CBoneMixerSet::SetMask - no input has this weight");
        return false;
    }
    if (!mask.empty() && mask.size() != bones.size())
    {
        CLog::Instance().Error("CBoneMixerSet::SetMask - %zu mask values for %zu bones", mask.size(), bones.size());
        return false;
    }
    if (!Masks())
        Options().masks = std::make_unique<MASKS>();
    Masks()->of_weight.resize(weights.size());
    std::vector<float>& own = Masks()->of_weight[w];
    own.clear();
    for (float m : mask) // !(m > 0) also takes a value that is not a number to 0
        own.push_back(!(m > 0.0f) ? 0.0f : (m < 1.0f ? m : 1.0f));
    if (std::all_of(Masks()->of_weight.begin(), Masks()->of_weight.end(),
                    [](const std::vector<float>& m) { return m.empty(); }))
    {
        options->masks.reset();
        DropEmptyOptions();
    }
    Plan();
    return true;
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

const std::vector<float>& CBoneMixerSet::GetMask(const float* weight) const
{
    static const std::vector<float> kNone;
    const size_t w = WeightIndex(weight);
    return w == 0 || !Masks() || w >= Masks()->of_weight.size() ? kNone : Masks()->of_weight[w];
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
    sequence.insert(sequence.begin() + offset, registered++);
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

void CBoneMixerSet::RegisterPosition(float* weight, signed char priority, CControllerGraph<vec>* track, int bone_index)
{
    if (bone_index < 0 || static_cast<size_t>(bone_index) >= bones.size() || !track)
        return;
    const size_t w = AddWeight(weight);
    if (w == 0)
        return;
    if (!Positions())
    {
        Options().positions = std::make_unique<POSITIONS>();
        Positions()->first.assign(bones.size(), 0);
        Positions()->count.assign(bones.size(), 0);
    }
    POSITIONS& p = *Positions();
    const size_t b = static_cast<size_t>(bone_index);
    const auto at = static_cast<std::ptrdiff_t>(p.first[b] + p.count[b]);
    p.tracks.insert(p.tracks.begin() + at, track);
    p.weight_of.insert(p.weight_of.begin() + at, static_cast<uint16_t>(w));
    p.priorities.insert(p.priorities.begin() + at, priority);
    p.sequence.insert(p.sequence.begin() + at, registered++);
    ++p.count[b];
    for (size_t i = b + 1; i < bones.size(); ++i)
        ++p.first[i];
    track->SetPassive(true);
    SortPositions(b);
    PlanPositions();
}

void CBoneMixerSet::ClearPositions()
{
    if (!Positions())
        return;
    for (uint32_t b : Positions()->animated)
        bones[b].bone->Position() = vec(0.0f, 0.0f, 0.0f);
    options->positions.reset();
    DropEmptyOptions();
}

void CBoneMixerSet::SortPositions(size_t i)
{
    POSITIONS& p = *Positions();
    const std::vector<uint32_t> order =
        MixerOrder(p.first[i], p.count[i], p.priorities, p.sequence,
                   [&](uint32_t k) { return Additive() && Additive()->of_weight[p.weight_of[k]]; });
    Permute(p.tracks, order, p.first[i]);
    Permute(p.weight_of, order, p.first[i]);
    Permute(p.priorities, order, p.first[i]);
    Permute(p.sequence, order, p.first[i]);
}

void CBoneMixerSet::PlanPositions()
{
    if (!Positions())
        return;
    POSITIONS& p = *Positions();
    p.references.assign(p.tracks.size(), vec(0.0f, 0.0f, 0.0f));
    // The stage steps a track itself when it is the class itself over linear keys writing its own
    // bone's position; any other kind keeps its virtual Update.
    p.linear.assign(p.tracks.size(), FRAME_POSITION_INPUT{});
    for (uint32_t b = 0; b < bones.size(); ++b)
        for (uint32_t k = p.first[b]; k < p.first[b] + p.count[b]; ++k)
        {
            const auto* keys = dynamic_cast<const CCurveGraphLinear<vec>*>(p.tracks[k]->GetGraph());
            if (typeid(*p.tracks[k]) == typeid(CControllerGraph<vec>) && keys &&
                p.tracks[k]->GetTarget() == &bones[b].bone->Position())
                p.linear[k] = FRAME_POSITION_INPUT{&p.tracks[k]->Clock(), keys};
        }
    for (size_t k = 0; k < p.tracks.size(); ++k)
        if (const CCurveGraph<vec>* g = p.tracks[k]->GetGraph(); g && !g->GetNodes().empty())
            p.references[k] = g->GetNodes().front().value;
    p.animated.clear();
    for (uint32_t b = 0; b < bones.size(); ++b)
        if (p.count[b] > 0)
            p.animated.push_back(b);
    p.view = FRAME_POSITIONS{p.first.data(),      p.count.data(),      p.tracks.data(),
                             p.linear.data(),     p.weight_of.data(),  p.references.data(),
                             p.animated.data(),   p.animated.size()};
}


void CBoneMixerSet::SortInputs(size_t i)
{
    const FRAME_BONE& bone = bones[i];
    const std::vector<uint32_t> order =
        MixerOrder(bone.first, bone.count, priorities, sequence, [this](uint32_t k) { return IsAdditiveInput(k); });
    Permute(tracks, order, bone.first);
    Permute(weight_of, order, bone.first);
    Permute(priorities, order, bone.first);
    Permute(sequence, order, bone.first);
}

bool CBoneMixerSet::SetAdditive(const float* weight, bool on, const std::vector<const CCurveGraphSlerp*>& reference_of_bone)
{
    const size_t w = WeightIndex(weight);
    if (w == 0)
    {
        CLog::Instance().Error("CBoneMixerSet::SetAdditive - no input has this weight");
        return false;
    }
    if (!reference_of_bone.empty() && reference_of_bone.size() != bones.size())
    {
        CLog::Instance().Error("CBoneMixerSet::SetAdditive - %zu references for %zu bones", reference_of_bone.size(),
                               bones.size());
        return false;
    }
    if (!Additive())
        Options().additive = std::make_unique<ADDITIVE>();
    ADDITIVE& a = *Additive();
    a.of_weight.resize(weights.size(), 0);
    a.reference_of_weight.resize(weights.size());
    a.given.resize(weights.size());
    a.of_weight[w] = on ? 1 : 0;
    std::vector<vec4>& references = a.reference_of_weight[w];
    std::vector<uint8_t>& given = a.given[w];
    references.assign(on ? reference_of_bone.size() : 0, vec4(0.0f, 0.0f, 0.0f, 1.0f));
    given.assign(references.size(), 0);
    for (size_t b = 0; b < references.size(); ++b)
        if (reference_of_bone[b] && !reference_of_bone[b]->GetNodes().empty())
        {
            references[b] = reference_of_bone[b]->GetNodes().front().value;
            given[b] = 1;
        }
    if (std::none_of(a.of_weight.begin(), a.of_weight.end(), [](uint8_t flag) { return flag != 0; }))
    {
        options->additive.reset();
        DropEmptyOptions();
    }
    for (size_t i = 0; i < bones.size(); ++i)
        SortInputs(i);
    for (size_t i = 0; Positions() && i < bones.size(); ++i)
        SortPositions(i);
    Plan();
    PlanPositions();
    return true;
}

bool CBoneMixerSet::IsAdditive(const float* weight) const
{
    const size_t w = WeightIndex(weight);
    return w != 0 && Additive() && w < Additive()->of_weight.size() && Additive()->of_weight[w];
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

void CBoneMixerSet::SetRootMotion(int root_index)
{
    if (root_index < 0 || static_cast<size_t>(root_index) >= bones.size())
    {
        if (options)
            options->root_motion.reset();
        DropEmptyOptions();
    }
    else
        Options().root_motion = std::make_unique<CRootMotion>(static_cast<uint32_t>(root_index),
                                                    bones[static_cast<size_t>(root_index)].bone->BindLocal());
}

const ROOT_MOTION* CBoneMixerSet::GetRootMotion() const
{
    return RootMotion() ? &RootMotion()->Motion() : nullptr;
}

CBoneMixerSet::~CBoneMixerSet() = default;

CBoneMixerSet::OPTIONS& CBoneMixerSet::Options()
{
    if (!options)
        options = std::make_unique<OPTIONS>();
    return *options;
}

void CBoneMixerSet::DropEmptyOptions()
{
    if (options && !options->masks && !options->additive && !options->positions && !options->root_motion)
        options.reset();
}

void CBoneMixerSet::Update(float dt)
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
    const FRAME_SET set = View();
    // The clocks (with their clips) and the bones lie apart from everything else, and in a crowd
    // they are mostly in another core's cache or none: ask for all of them at once, before the
    // first stage needs the first (an empty slot asks for address 0: asking never faults).
    // A slot masked to 0 never steps: its clock is not needed.
    const float* const lanes = Masks() ? Masks()->lanes.data() : nullptr;
    for (size_t slot = 0; slot < lane_inputs.size(); ++slot)
        if (!lanes || lanes[slot] > 0.0f)
            __builtin_prefetch(lane_inputs[slot].clock);
    for (const FRAME_BONE& bone : bones)
        AskForLines(bone.bone, sizeof(CBone));
    for (size_t w = 1; w < weights.size(); ++w)
        weight_values[w] = *weights[w];
    if (RootMotion())
        RootMotion()->Begin(set);
    if (Positions())
        TRANSLATIONS_JOB{&set, dt}.Run();
    if (RootMotion())
        RootMotion()->TakeTranslation(set);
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
    views.resize(bones.size());
    if (!views[i])
        views[i] = std::make_unique<CBoneRotationMixer>("_AnimBoneMixer");
    CBoneRotationMixer& mixer = *views[i];
    mixer.nodes.clear();
    for (uint32_t k = bones[i].first; k < bones[i].first + bones[i].count; ++k)
        if (!IsAdditiveInput(k)) // the mixer's walk: the additive inputs are no part of it
            mixer.nodes.push_back(CBoneRotationMixer::MIX_NODE{tracks[k], weights[weight_of[k]], priorities[k]});
    mixer.result = results[i];
    return &mixer;
}
