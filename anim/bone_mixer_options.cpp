// The mixer set's options: per-bone masks, additive inputs, translation tracks (position inputs) and
// root motion, each apart from the set's own arrays behind CBoneMixerSet::options.
#include "anim/bone_mixer_set.h"

#include "anim/curve_graph_linear.h"
#include "anim/curve_graph_slerp.h"
#include "anim/mixer_order.h"
#include "anim/root_motion.h"
#include "anim/skeleton.h"
#include "core/log.h"

#include <algorithm>
#include <typeinfo>

// Switches a mixer set's optional features on and off and derives the tables the frame reads for
// them. Each feature has its own block behind options, made on first use and freed when no longer
// needed. Settings are kept per weight index, where 0 means the weight is unknown. Inputs lie in
// parallel arrays, one run per bone, so every insertion or sort must treat those arrays alike, and
// the plans are rebuilt afterwards.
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
            // The given list is empty when the weight became additive without references, so its
            // emptiness is tested before the bone's entry. A track without keys keeps the identity
            // rotation.
            if (!a.given[w].empty() && a.given[w][i])
                a.references[k] = a.reference_of_weight[w][i];
            else if (own && !own->GetNodes().empty())
                a.references[k] = own->GetNodes().front().value;
        }
    // The slots' flags and references beside the weight tables.
    const size_t lanes = lane_weights.size();
    // Sized like lane_weights, so one slot number serves both. The references are four runs of
    // that length, for x, y, z and w.
    a.lanes.assign(lanes, 0.0f);
    a.lane_references.assign(4 * lanes, 0.0f);
    // The w run starts at 1, which makes every slot not filled below the identity (0, 0, 0, 1).
    std::fill(a.lane_references.begin() + 3 * static_cast<std::ptrdiff_t>(lanes), a.lane_references.end(),
              1.0f);
    for (const FRAME_CHUNK_PLAN& plan : plans)
        for (size_t b = plan.first_bone; b < plan.end_bone; ++b)
            for (size_t j = 0; j < bones[b].count && !bones[b].alone; ++j)
            {
                const size_t k = bones[b].first + j;
                if (!IsAdditiveInput(k))
                    continue;
                // Inputs of equal rank lie side by side, one per bone. With lane_weights 64,
                // stride 8 and first_bone 8, the second input (j = 1) of bone 10 gets slot 64 + 8
                // + 2 = 74.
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
    // An empty mask passes, as it is the request to remove one.
    if (!mask.empty() && mask.size() != bones.size())
    {
        CLog::Instance().Error("CBoneMixerSet::SetMask - %zu mask values for %zu bones", mask.size(),
                               bones.size());
        return false;
    }
    if (!Masks())
        Options().masks = std::make_unique<MASKS>();
    // Grows the table for weights added since the last call. It must come before the reference to
    // one entry is taken, since resizing can move the entries.
    Masks()->of_weight.resize(weights.size());
    std::vector<float>& own = Masks()->of_weight[w];
    own.clear();
    // For example 0.4 stays, 1.7 becomes 1 and -0.2 becomes 0.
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

const std::vector<float>& CBoneMixerSet::GetMask(const float* weight) const
{
    static const std::vector<float> kNone;
    const size_t w = WeightIndex(weight);
    // A weight added after the last SetMask can have an index past the table's end and counts as
    // unmasked. The static empty vector gives the returned reference something lasting to point
    // to.
    return w == 0 || !Masks() || w >= Masks()->of_weight.size() ? kNone : Masks()->of_weight[w];
}

void CBoneMixerSet::RegisterPosition(float* weight, signed char priority, CControllerGraph<vec>* track,
                                     int bone_index)
{
    // Checked before AddWeight, so a rejected track leaves no weight behind.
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
    // The end of the bone's own run: with first 4 and count 2 the track goes in at 6, and the runs
    // of all later bones start one further on.
    const auto at = static_cast<std::ptrdiff_t>(p.first[b] + p.count[b]);
    p.tracks.insert(p.tracks.begin() + at, track);
    p.weight_of.insert(p.weight_of.begin() + at, static_cast<uint16_t>(w));
    p.priorities.insert(p.priorities.begin() + at, priority);
    // Registration numbers are kept only while an additive block exists; otherwise the order of
    // the inputs already tells it.
    if (Additive())
        p.sequence.insert(p.sequence.begin() + at, p.registered++);
    ++p.count[b];
    for (size_t i = b + 1; i < bones.size(); ++i)
        ++p.first[i];
    track->SetPassive(true);
    SortPositions(b);
    // Inserting can move the arrays' storage, so the raw pointers in the view must be taken again.
    PlanPositions();
}

void CBoneMixerSet::ClearPositions()
{
    if (!Positions())
        return;
    // The list of animated bones lives in the block freed below, so the positions are zeroed
    // first. Zero leaves a bone at its bind translation.
    for (uint32_t b : Positions()->animated)
        bones[b].bone->Position() = vec(0.0f, 0.0f, 0.0f);
    options->positions.reset();
    DropEmptyOptions();
}

void CBoneMixerSet::SortPositions(size_t i)
{
    POSITIONS& p = *Positions();
    // The order is worked out once, before any array moves, and then applied to each; permuting
    // the priorities first would spoil it.
    const std::vector<uint32_t> order =
        MixerOrder(p.first[i], p.count[i], p.priorities, Additive() ? &p.sequence : nullptr,
                   [&](uint32_t k) { return Additive() && Additive()->of_weight[p.weight_of[k]]; });
    Permute(p.tracks, order, p.first[i]);
    Permute(p.weight_of, order, p.first[i]);
    Permute(p.priorities, order, p.first[i]);
    if (Additive())
        Permute(p.sequence, order, p.first[i]);
}

void CBoneMixerSet::PlanPositions()
{
    if (!Positions())
        return;
    POSITIONS& p = *Positions();
    // The stage steps a track itself when it is the class itself over linear keys writing its own
    // bone's position; any other kind keeps its virtual Update.
    p.linear.assign(p.tracks.size(), FRAME_POSITION_INPUT{});
    for (uint32_t b = 0; b < bones.size(); ++b)
        for (uint32_t k = p.first[b]; k < p.first[b] + p.count[b]; ++k)
        {
            CControllerGraph<vec>& track = *p.tracks[k];
            // The cast gives null for a missing graph or another kind of keys, and the input then
            // keeps its empty entry. The typeid test demands the exact class, because a derived
            // one may have its own Update.
            const auto* keys = dynamic_cast<const CCurveGraphLinear<vec>*>(track.GetGraph());
            if (typeid(track) == typeid(CControllerGraph<vec>) && keys &&
                track.GetTarget() == &bones[b].bone->Position())
                p.linear[k] = FRAME_POSITION_INPUT{&track.Clock(), keys};
        }
    // The first keys, which additive inputs step from; kept only while some weight is additive.
    p.references.assign(Additive() ? p.tracks.size() : 0, vec(0.0f, 0.0f, 0.0f));
    // Assigning zero elements keeps the old capacity, so this asks for the memory back once no
    // weight is additive.
    p.references.shrink_to_fit();
    for (size_t k = 0; k < p.references.size(); ++k)
        if (const CCurveGraph<vec>* g = p.tracks[k]->GetGraph(); g && !g->GetNodes().empty())
            p.references[k] = g->GetNodes().front().value;
    p.animated.clear();
    for (uint32_t b = 0; b < bones.size(); ++b)
        if (p.count[b] > 0)
            p.animated.push_back(b);
    // Filled last, because it holds raw pointers into the vectors sized above. Null references
    // tell the reader that no input is additive.
    p.view = FRAME_POSITIONS{p.first.data(),     p.count.data(),
                             p.tracks.data(),    p.linear.data(),
                             p.weight_of.data(), p.references.empty() ? nullptr : p.references.data(),
                             p.animated.data(),  p.animated.size()};
}

bool CBoneMixerSet::SetAdditive(const float* weight, bool on,
                                const std::vector<const CCurveGraphSlerp*>& reference_of_bone)
{
    const size_t w = WeightIndex(weight);
    if (w == 0)
    {
        CLog::Instance().Error("CBoneMixerSet::SetAdditive - no input has this weight");
        return false;
    }
    if (!reference_of_bone.empty() && reference_of_bone.size() != bones.size())
    {
        CLog::Instance().Error("CBoneMixerSet::SetAdditive - %zu references for %zu bones",
                               reference_of_bone.size(), bones.size());
        return false;
    }
    // The order must be recorded before the sorts below move inputs about. With five tracks they
    // are numbered 0 to 4 and the next one registered gets 5.
    if (!Additive())
    {
        // Every input is plain, so their present order is the order of registration.
        Options().additive = std::make_unique<ADDITIVE>();
        Additive()->sequence.resize(tracks.size());
        for (size_t k = 0; k < tracks.size(); ++k)
            Additive()->sequence[k] = static_cast<uint32_t>(k);
        Additive()->registered = static_cast<uint32_t>(tracks.size());
        if (POSITIONS* p = Positions())
        {
            p->sequence.resize(p->tracks.size());
            for (size_t k = 0; k < p->tracks.size(); ++k)
                p->sequence[k] = static_cast<uint32_t>(k);
            p->registered = static_cast<uint32_t>(p->tracks.size());
        }
    }
    ADDITIVE& a = *Additive();
    // Weights added since the last call come in as plain.
    a.of_weight.resize(weights.size(), 0);
    a.reference_of_weight.resize(weights.size());
    a.given.resize(weights.size());
    a.of_weight[w] = on ? 1 : 0;
    std::vector<vec4>& references = a.reference_of_weight[w];
    std::vector<uint8_t>& given = a.given[w];
    // Turning the weight off, or passing no references, leaves both lists empty, and the loop
    // below does nothing.
    references.assign(on ? reference_of_bone.size() : 0, vec4(0.0f, 0.0f, 0.0f, 1.0f));
    given.assign(references.size(), 0);
    for (size_t b = 0; b < references.size(); ++b)
        if (reference_of_bone[b] && !reference_of_bone[b]->GetNodes().empty())
        {
            references[b] = reference_of_bone[b]->GetNodes().front().value;
            // The flag tells a supplied identity rotation from a bone without a reference, which
            // falls back to its own track's first key.
            given[b] = 1;
        }
    // The flag affects an input's place within its bone, so each bone is sorted again while the
    // sequence numbers still exist.
    for (size_t i = 0; i < bones.size(); ++i)
        SortInputs(i);
    for (size_t i = 0; Positions() && i < bones.size(); ++i)
        SortPositions(i);
    // With no additive weight left the inputs are in registration order: the sequence can go.
    if (std::none_of(a.of_weight.begin(), a.of_weight.end(), [](uint8_t flag) { return flag != 0; }))
    {
        // The reference a dangles from here on, so nothing below may use it.
        options->additive.reset();
        if (POSITIONS* p = Positions())
            std::vector<uint32_t>().swap(p->sequence);
        DropEmptyOptions();
    }
    // Both plans depend on the new order and flags. PlanPositions also drops its first keys if the
    // additive block has gone.
    Plan();
    PlanPositions();
    return true;
}

bool CBoneMixerSet::IsAdditive(const float* weight) const
{
    const size_t w = WeightIndex(weight);
    // A weight added after the last SetAdditive may lie past the table's end and is plain.
    return w != 0 && Additive() && w < Additive()->of_weight.size() && Additive()->of_weight[w];
}

void CBoneMixerSet::SetRootMotion(int root_index)
{
    // Any index outside the bones turns root motion off; a valid one replaces the earlier
    // CRootMotion, even for the same bone.
    if (root_index < 0 || static_cast<size_t>(root_index) >= bones.size())
    {
        if (options)
            options->root_motion.reset();
        DropEmptyOptions();
    }
    else
        Options().root_motion = std::make_unique<CRootMotion>(
            static_cast<uint32_t>(root_index), bones[static_cast<size_t>(root_index)].bone->BindLocal());
}

const ROOT_MOTION* CBoneMixerSet::GetRootMotion() const
{
    // Points into the options, so it must not be kept across a later SetRootMotion call.
    return RootMotion() ? &RootMotion()->Motion() : nullptr;
}

CBoneMixerSet::OPTIONS& CBoneMixerSet::Options()
{
    if (!options)
        options = std::make_unique<OPTIONS>();
    return *options;
}

void CBoneMixerSet::DropEmptyOptions()
{
    // Called after a feature's block is reset; the holder goes only when all four are gone.
    if (options && !options->masks && !options->additive && !options->positions && !options->root_motion)
        options.reset();
}
