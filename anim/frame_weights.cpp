// The budget walk and the clock steps of the frame's first stage.
#include "anim/frame_weights.h"

#include "anim/controller_graph.h"
#include "anim/curve_graph_slerp.h"
#include "anim/priority_mixer.h"
#include "math/lanes.h"

#include <algorithm>
#include <cassert>

namespace
{
// The inputs of bone i as MixInputs walks them: it->weight and *it for the advance. A masked
// weight is read as its value times the bone's mask (kept in the iterator).
struct MIX_INPUT_ITERATOR
{
    struct INPUT
    {
        const float* weight;
        CControllerGraph<vec4>* track;
    };
    const FRAME_SET* set;
    size_t i;
    uint32_t k;
    INPUT current{};
    float masked = 0.0f;

    INPUT Load() const { return {set->weights[set->weight_of[k]], set->tracks[k]}; }
    const INPUT* operator->()
    {
        current = Load();
        const uint16_t w = set->weight_of[k];
        if (set->masks && !set->masks[w].empty())
        {
            masked = *current.weight * set->masks[w][i];
            current.weight = &masked;
        }
        return &current;
    }
    INPUT operator*() const { return Load(); }
    MIX_INPUT_ITERATOR& operator++()
    {
        ++k;
        return *this;
    }
    bool operator!=(const MIX_INPUT_ITERATOR& other) const { return k != other.k; }
};

// The budget walk of MixInputs for the chunk's bones, kWidth bones a vector, input position by
// position: lane b takes e = min(remaining, w) while its remaining budget is not below 0, and
// contributes where w is above 0. Writes each input's e, the contributing bits, and every bone's
// count of contributions and unspent budget.
template <typename L> [[gnu::always_inline]] inline void WalkLanes(const WEIGHTS_JOB& job)
{
    using F = typename L::F;
    FRAME_CHUNK& c = *job.chunk;
    const FRAME_CHUNK_PLAN& plan = *job.plan;
    const size_t stride = plan.stride;
    const uint16_t* const table = job.set->lane_weights + plan.lane_weights;
    const float* const weight_values = job.set->weight_values;
    // A mask multiplies each slot's weight; without masks (every multiplier 1) it is left out.
    const float* const masks = job.set->lane_masks ? job.set->lane_masks + plan.lane_weights : nullptr;
    // An additive slot takes its weight whole, leaves the budget as it is and is no layer.
    const float* const additive = c.additive;
    const F zero = L::Set1(0.0f), one = L::Set1(1.0f);
    for (size_t g = 0; g < stride; g += L::kWidth)
    {
        F remaining = one, count = zero;
        for (size_t j = 0; j < plan.positions; ++j)
        {
            F w = L::Gather(weight_values, table + j * stride + g);
            if (masks)
                w = L::Mul(w, L::Load(masks + j * stride + g));
            typename L::M live = L::GreaterEq(remaining, zero);
            const F rest = L::Sub(remaining, w);
            F e = L::Select(L::GreaterEq(rest, zero), w, remaining);
            if (additive)
            {
                const typename L::M add = L::Greater(L::Load(additive + j * stride + g), zero);
                e = L::Select(add, w, e);
                const uint32_t bits = L::Bits(L::And(add, L::Greater(w, zero)));
                uint16_t& word = c.additive_contributes[(j * stride + g) / 16];
                word = static_cast<uint16_t>((g % 16 == 0 ? 0u : word) | bits << (g % 16));
                live = L::AndNot(add, live);
            }
            L::Store(c.weight + j * stride + g, e);
            const typename L::M contributes = L::And(live, L::Greater(w, zero));
            uint16_t& word = c.contributes[(j * stride + g) / 16]; // the first group of a word sets it
            word = static_cast<uint16_t>((g % 16 == 0 ? 0u : word) | L::Bits(contributes) << (g % 16));
            remaining = L::Select(live, rest, remaining);
            count = L::Add(count, L::Select(contributes, one, zero));
        }
        L::Store(c.contributions + g, count);
        L::Store(c.unspent + g, L::Select(L::Greater(remaining, zero), remaining, zero));
    }
}

ANIM_LANES_DISPATCH(Walk, const WEIGHTS_JOB&)

// An additive input of a bone mixed alone, weight w (masked): a contributing track is stepped
// with the reference in its target, so one that writes nothing adds nothing; the target is given
// back its value after, so the additive tracks leave the bone's rotation as the walk left it.
vec4 AddLayer(const vec4& pose, const vec4& reference, const float* w, CControllerGraph<vec4>* track,
              float dt)
{
    if (!(*w > 0.0f))
        return pose;
    vec4* const target = track->GetTarget();
    if (!target)
    {
        track->Update(dt);
        return pose;
    }
    const vec4 kept = *target;
    *target = reference;
    track->Update(dt);
    const vec4 value = *target;
    *target = kept;
    return AdditiveLayer(pose, reference, value, *w);
}

// The clock steps after the walk; counters and arrays in locals (the steps
// store pointers and floats the compiler cannot tell apart from the chunk's fields).
class CLOCK_STEPS
{
public:
    explicit CLOCK_STEPS(const WEIGHTS_JOB& job)
        : set(*job.set), c(*job.chunk), plan(*job.plan), n(plan.end_bone - plan.first_bone), dt(job.dt),
          bones(job.set->bones + plan.first_bone), lane_inputs(job.set->lane_inputs + plan.lane_weights)
    {
    }

    // The usual steps, input position by position; the others wait for Others. The additive inputs
    // follow every other input of their bone, so their steps come after the others' there too.
    void Usual()
    {
        Steps(c.contributes);
        if (c.additive)
            Steps(c.additive_contributes);
    }

    // The other steps and the bones mixed alone, bone after bone in priority order.
    void Others()
    {
        if (waiting_count == 0 && !plan.has_alone)
            return;
        // Each bone's waiting steps, in input order: a list per bone through next_of.
        uint16_t first_of[FRAME_CHUNK::kBones + FRAME_CHUNK::kPad], next_of[FRAME_CHUNK::kSlots];
        std::fill(first_of, first_of + n, kNone);
        for (size_t w = waiting_count; w-- > 0;)
        {
            next_of[w] = first_of[waiting[w].bone];
            first_of[waiting[w].bone] = static_cast<uint16_t>(w);
        }
        for (size_t b = 0; b < n; ++b)
        {
            if (bones[b].alone)
                c.SetPoseRotation(b, MixAlone(set, plan.first_bone + b, dt));
            for (uint16_t w = first_of[b]; w != kNone; w = next_of[w])
            {
                const WAITING step = waiting[w];
                const FRAME_INPUT input = lane_inputs[step.slot];
                if (set.tracks[step.input]->AdvanceClock(*input.graph, dt))
                    samples[sample_count++] = SAMPLE{step.slot, Hint(step.position)};
                else
                    c.previous[previous_count++] = step.slot;
            }
        }
    }

    void Finish()
    {
        c.sample_count = sample_count;
        c.previous_count = previous_count;
    }

private:
    // The steps of the inputs whose bits are set, position by position.
    void Steps(const uint16_t* contributing)
    {
        const size_t words = plan.stride / 16;
        for (size_t j = 0; j < plan.positions; ++j)
            for (size_t q = 0; q < words; ++q)
            {
                const uint32_t bits = contributing[j * words + q];
                if (bits == 0xFFFF) // every bone of the word contributes
                    for (size_t b = 16 * q; b < 16 * q + 16; ++b)
                        Step(j, b);
                else
                    for (uint32_t rest = bits; rest != 0; rest &= rest - 1)
                        Step(j, 16 * q + static_cast<size_t>(__builtin_ctz(rest)));
            }
    }

    // Input j of chunk bone b, which contributes: its clock's usual step, or a wait.
    void Step(size_t j, size_t b)
    {
        const uint32_t slot = static_cast<uint32_t>(j * plan.stride + b);
        const FRAME_INPUT input = lane_inputs[slot];
        CController::CLOCK& clock = *input.clock;
        const float t = clock.local_time + dt * clock.speed;
        if (__builtin_expect(clock.state == CController::ACTIVE && !input.graph->IsPastKeptEnd(t), 1))
        {
            clock.local_time = t;
            samples[sample_count++] = SAMPLE{slot, Hint(j)};
        }
        else
            waiting[waiting_count++] = WAITING{bones[b].first + static_cast<uint32_t>(j), slot,
                                               static_cast<uint32_t>(j), static_cast<uint32_t>(b)};
    }

    // A step that is not the usual one, left for the pass in the mixers' order.
    struct WAITING
    {
        uint32_t input, slot, position, bone;
    };
    static uint32_t Hint(size_t j) { return static_cast<uint32_t>(j < kHintRounds ? j : kHintRounds - 1); }
    static constexpr uint16_t kNone = 0xFFFF;

    const FRAME_SET& set;
    FRAME_CHUNK& c;
    const FRAME_CHUNK_PLAN& plan;
    const size_t n;
    const float dt;
    const FRAME_BONE* const bones;
    const FRAME_INPUT* const lane_inputs; // the chunk's slot table
    SAMPLE* const samples = c.samples;
    size_t sample_count = 0, previous_count = 0, waiting_count = 0;
    WAITING waiting[FRAME_CHUNK::kSlots];
};
} // namespace

bool WEIGHTS_JOB::Validate() const
{
    if (!set || !chunk || !plan || plan->first_bone >= plan->end_bone || plan->end_bone > set->bone_count)
        return false;
    const size_t n = plan->end_bone - plan->first_bone;
    return n <= FRAME_CHUNK::kBones && plan->stride >= n && plan->stride <= FRAME_CHUNK::kBones &&
           plan->stride % FRAME_CHUNK::kPad == 0 &&
           static_cast<size_t>(plan->positions) * plan->stride <= FRAME_CHUNK::kSlots;
}

void WEIGHTS_JOB::Run() const
{
    assert(Validate() && "a chunk plan's bones must lie in the set and fit FRAME_CHUNK");
    FRAME_CHUNK& c = *chunk;
    const size_t n = plan->end_bone - plan->first_bone;
    c.first_bone = plan->first_bone;
    c.bone_count = n;
    c.positions = plan->positions;
    c.stride = plan->stride;
    c.inputs = set->lane_inputs + plan->lane_weights;
    c.additive = set->lane_additive ? set->lane_additive + plan->lane_weights : nullptr;
    for (size_t r = 0; r < 4 && c.additive; ++r)
        c.references[r] = set->lane_references + r * set->lane_count + plan->lane_weights;
    Walk(*this); // every lane of the rows, the ones past the last bone included
    CLOCK_STEPS steps(*this);
    steps.Usual();
    steps.Others();
    steps.Finish();
}

void PlanChunks(std::vector<FRAME_BONE>& bones, const uint16_t* weight_of,
                CControllerGraph<vec4>* const* tracks, std::vector<FRAME_CHUNK_PLAN>& plans,
                std::vector<uint16_t>& lane_weights, std::vector<FRAME_INPUT>& lane_inputs)
{
    plans.clear();
    lane_weights.clear();
    lane_inputs.clear();
    const size_t n = bones.size();
    constexpr size_t kPad = FRAME_CHUNK::kPad;
    // A bone whose inputs alone overflow a chunk is mixed alone.
    for (FRAME_BONE& bone : bones)
        bone.alone = bone.alone || bone.count * kPad > FRAME_CHUNK::kSlots;
    for (size_t first = 0; first < n;)
    {
        size_t end = first, most = 0;
        while (end < n && end - first < FRAME_CHUNK::kBones)
        {
            const size_t count = bones[end].alone ? 0 : bones[end].count;
            const size_t m = std::max(most, count), bones_then = end - first + 1;
            const size_t stride = (bones_then + kPad - 1) / kPad * kPad;
            if (m * stride > FRAME_CHUNK::kSlots)
                break;
            most = m;
            ++end;
        }
        FRAME_CHUNK_PLAN plan;
        plan.first_bone = static_cast<uint32_t>(first);
        plan.end_bone = static_cast<uint32_t>(end);
        plan.lane_weights = static_cast<uint32_t>(lane_weights.size());
        plan.positions = static_cast<uint16_t>(most);
        plan.stride = static_cast<uint16_t>((end - first + kPad - 1) / kPad * kPad);
        lane_weights.resize(lane_weights.size() + most * plan.stride, 0);
        lane_inputs.resize(lane_weights.size());
        for (size_t b = first; b < end; ++b)
        {
            plan.has_alone = plan.has_alone || bones[b].alone;
            if (bones[b].alone)
                continue;
            for (size_t j = 0; j < bones[b].count; ++j)
            {
                lane_weights[plan.lane_weights + j * plan.stride + (b - first)] =
                    weight_of[bones[b].first + j];
                // not alone: a plain slerp track (CBoneMixerSet::Register)
                CControllerGraph<vec4>& track = *tracks[bones[b].first + j];
                lane_inputs[plan.lane_weights + j * plan.stride + (b - first)] =
                    FRAME_INPUT{&track.Clock(), static_cast<const CCurveGraphSlerp*>(track.GetGraph())};
            }
        }
        plans.push_back(plan);
        first = end;
    }
}

vec4 MixAlone(const FRAME_SET& set, size_t i, float dt)
{
    const FRAME_BONE& bone = set.bones[i];
    // The additive inputs come last; the others take part in the budget walk.
    uint32_t additive_from = bone.first + bone.count;
    while (set.additive && additive_from > bone.first && set.additive[set.weight_of[additive_from - 1]])
        --additive_from;
    const MIX_INPUT_ITERATOR first{&set, i, bone.first}, middle{&set, i, additive_from},
        last{&set, i, bone.first + bone.count};
    const auto advance = [dt](const MIX_INPUT_ITERATOR::INPUT& in)
    {
        in.track->Update(dt);
        return static_cast<const vec4*>(in.track->GetTarget());
    };
    const auto blend = [](vec4& result, const vec4& v, float e) { result.Slerp(result, v, e); };
    float unspent;
    const bool mixed = MixInputs(first, middle, set.results[i], advance, blend, unspent);
    if (mixed)
        if (vec4* out = set.tracks[bone.first]->GetTarget())
            *out = set.results[i];
    vec4 q = PoseRotationOfBlend(set.results[i], unspent, mixed);
    for (MIX_INPUT_ITERATOR it = middle; it != last; ++it)
        q = AddLayer(q, set.references[it.k], it->weight, it->track, dt);
    return q;
}
