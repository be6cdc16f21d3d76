// The budget walk and the clock steps of the frame's first stage.
#include "anim/frame_weights.h"

#include "anim/controller_graph.h"
#include "anim/curve_graph_slerp.h"
#include "anim/priority_mixer.h"

#include <algorithm>
#include <cassert>

namespace
{
// The inputs of one bone as MixInputs walks them: it->weight and *it for the advance.
struct MIX_INPUT_ITERATOR
{
    struct INPUT
    {
        float* weight;
        CControllerGraph<vec4>* track;
    };
    const FRAME_SET* set;
    uint32_t k;
    INPUT current{};

    INPUT Load() const { return {set->weights[set->weight_of[k]], set->tracks[k]}; }
    const INPUT* operator->()
    {
        current = Load();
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

// The walk of a chunk, its arrays and counters in locals: it stores pointers and floats the
// compiler cannot tell apart from the chunk's and the set's fields.
class WALK
{
public:
    explicit WALK(const WEIGHTS_JOB& job)
        : set(*job.set), c(*job.chunk), n(job.end_bone - job.first_bone), dt(job.dt),
          bones(job.set->bones + job.first_bone), inputs(job.set->inputs), weight_of(job.set->weight_of),
          weight_values(job.set->weight_values), weight(job.chunk->weight), samples(job.chunk->samples),
          previous(job.chunk->previous)
    {
    }

    // MixInputs's walk for chunk bone b, its shares recorded instead of blended.
    void Bone(size_t b)
    {
        const FRAME_BONE& bone = bones[b];
        if (bone.alone)
        {
            c.pose_rotation[b] = MixAlone(set, c.first_bone + b, dt);
            c.share_count[b] = 0.0f;
            c.unspent[b] = 0.0f;
            return;
        }
        float remaining = 1.0f;
        uint32_t share = static_cast<uint32_t>(b); // share s lies at s * n + b
        size_t s = 0;
        for (uint32_t k = bone.first, end = bone.first + bone.count; k < end && remaining >= 0.0f; ++k)
        {
            const float w = weight_values[weight_of[k]];
            const float e = remaining - w >= 0.0f ? w : remaining;
            remaining -= w;
            if (!(w > 0.0f))
                continue;
            assert(share < FRAME_CHUNK::kShares && "the chunk plan must keep rounds x bones within kShares");
            if (s == rounds) // a new round: e is 0 for the bones without a share in it
            {
                std::fill(weight + share - b, weight + share - b + n, 0.0f);
                ++rounds;
            }
            weight[share] = e;
            const FRAME_INPUT input = inputs[k];
            if (StepClock(input, k))
                samples[sample_count++] =
                    SAMPLE{input.clock, input.graph, share, static_cast<uint32_t>(s < kHintRounds ? s : kHintRounds - 1)};
            else
                previous[previous_count++] = share;
            share += static_cast<uint32_t>(n);
            ++s;
        }
        c.share_count[b] = static_cast<float>(s);
        c.unspent[b] = remaining > 0.0f ? remaining : 0.0f;
    }

    void Finish()
    {
        c.rounds = rounds;
        c.sample_count = sample_count;
        c.previous_count = previous_count;
    }

private:
    // AdvanceClock of input k's track, its usual case (ACTIVE, not past the end) taken without
    // reading the track: true when the track writes its value at its new time.
    bool StepClock(const FRAME_INPUT& input, uint32_t k) const
    {
        CController::CLOCK& clock = *input.clock;
        const CCurveGraphSlerp& g = *input.graph;
        const float t = clock.local_time + dt * clock.speed;
        if (clock.state == CController::ACTIVE && !g.IsPastEnd(t))
        {
            clock.local_time = t;
            return true;
        }
        return set.tracks[k]->AdvanceClock(g, dt);
    }

    const FRAME_SET& set;
    FRAME_CHUNK& c;
    const size_t n;
    const float dt;
    const FRAME_BONE* const bones;
    const FRAME_INPUT* const inputs;
    const uint16_t* const weight_of;
    const float* const weight_values;
    float* const weight;
    SAMPLE* const samples;
    uint32_t* const previous;
    size_t rounds = 0, sample_count = 0, previous_count = 0;
};
} // namespace

bool WEIGHTS_JOB::Validate() const
{
    if (!set || !chunk || first_bone >= end_bone || end_bone > set->bone_count ||
        end_bone - first_bone > FRAME_CHUNK::kBones)
        return false;
    size_t most = 0;
    for (size_t i = first_bone; i < end_bone; ++i)
        if (!set->bones[i].alone)
            most = std::max<size_t>(most, set->bones[i].count);
    return most * (end_bone - first_bone) <= FRAME_CHUNK::kShares;
}

void WEIGHTS_JOB::Run() const
{
    assert(Validate() && "a chunk's bones must lie in the set and fit FRAME_CHUNK");
    FRAME_CHUNK& c = *chunk;
    const size_t n = end_bone - first_bone;
    c.first_bone = first_bone;
    c.bone_count = n;
    WALK walk(*this);
    for (size_t b = 0; b < n; ++b)
        walk.Bone(b);
    walk.Finish();
    // The lanes of the later stages read whole vectors: the counts past the last bone are 0.
    std::fill(c.weight + c.rounds * n, c.weight + c.rounds * n + FRAME_CHUNK::kPad, 0.0f);
    std::fill(c.share_count + n, c.share_count + n + FRAME_CHUNK::kPad, 0.0f);
    std::fill(c.unspent + n, c.unspent + n + FRAME_CHUNK::kPad, 0.0f);
}

vec4 MixAlone(const FRAME_SET& set, size_t i, float dt)
{
    const FRAME_BONE& bone = set.bones[i];
    const MIX_INPUT_ITERATOR first{&set, bone.first}, last{&set, bone.first + bone.count};
    const auto advance = [dt](const MIX_INPUT_ITERATOR::INPUT& in)
    {
        in.track->Update(dt);
        return static_cast<const vec4*>(in.track->GetTarget());
    };
    const auto blend = [](vec4& result, const vec4& v, float e) { result.Slerp(result, v, e); };
    float unspent;
    const bool mixed = MixInputs(first, last, set.results[i], advance, blend, unspent);
    if (mixed)
        if (vec4* out = set.tracks[bone.first]->GetTarget())
            *out = set.results[i];
    return PoseRotationOfBlend(set.results[i], unspent, mixed);
}
