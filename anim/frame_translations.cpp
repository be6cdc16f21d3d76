// The position budget walk per bone, and the additive positions after it.
#include "anim/frame_translations.h"

#include "anim/controller_graph.h"
#include "anim/curve_graph_linear.h"
#include "anim/skeleton.h"

#include <algorithm>
#include <cassert>

namespace
{

// Input k's Update(dt) on value (what its bone's position holds): for the plain kind without its
// virtual call, the clock step, then the value at the new time. The hint (the segment the last
// track at this input position found) is tried first; where the time and the segment's key times
// equal the hint's, that is the segment the search would find, and the cursor as it would leave it.
[[gnu::always_inline]] inline void Step(const FRAME_POSITIONS& p, uint32_t k, float dt, vec& target,
                                        vec& value, SEGMENT_HINT& hint)
{
    const FRAME_POSITION_INPUT input = p.linear[k];
    if (!input.keys)
    {
        target = value;
        p.tracks[k]->Update(dt);
        value = target;
        return;
    }
    const CCurveGraphLinear<vec>* const keys = input.keys;
    CController::CLOCK& clock = *input.clock;
    // The usual clock step (AdvanceClock's first case) reads the clock and the kept end only.
    const float stepped = clock.local_time + dt * clock.speed;
    if (__builtin_expect(clock.state == CController::ACTIVE && !keys->IsPastKeptEnd(stepped), 1))
        clock.local_time = stepped;
    else if (!p.tracks[k]->AdvanceClock(CCurveGraphLinear<vec>::KEPT_END{*keys}, dt))
        return;
    const float t = clock.local_time;
    if (SameBits(t, hint.time) && keys->SegmentTimesAre(hint.p, hint.t0, hint.t1))
    {
        clock.cursor = hint.p;
        value = keys->Interpolate(hint.p, hint.u);
        return;
    }
    int segment = -1;
    float u = 0.0f;
    value = keys->EvaluateFrom(t, clock.cursor, segment, u);
    if (segment >= 0)
    {
        const auto& nodes = keys->GetNodes();
        hint = SEGMENT_HINT{t, nodes[static_cast<size_t>(segment)].time,
                            nodes[static_cast<size_t>(segment) + 1].time, u, segment};
    }
}

// Bone b's position; target is its bone's Position(), which every input writes.
void MixPosition(const FRAME_SET& set, uint32_t b, float dt, SEGMENT_HINT (&hints)[kHintRounds])
{
    const FRAME_POSITIONS& p = *set.positions;
    const uint32_t first = p.first[b], end = first + p.count[b];
    // A plain track writes its bone's position; another kind, its own target.
    vec* const target = p.linear[first].keys ? &set.bones[b].bone->Position() : p.tracks[first]->GetTarget();
    if (!target)
        return;
    uint32_t additive_from = end;
    while (set.additive && additive_from > first && set.additive[p.weight_of[additive_from - 1]])
        --additive_from;
    // An input that writes nothing takes the value written before it (as the rotation mixers do):
    // the last frame's position, or the input's before it.
    vec current = *target;
    bool mixed = false;
    vec result(0.0f, 0.0f, 0.0f);
    WalkBudget(
        set, first, additive_from - first, b, [&p](uint32_t k) { return p.weight_of[k]; },
        [&](uint32_t k, float e)
        {
            Step(p, k, dt, *target, current, hints[std::min<size_t>(k - first, kHintRounds - 1)]);
            result = mixed ? result + current * e : current * e;
            mixed = true;
        });
    vec position = mixed ? result : vec(0.0f, 0.0f, 0.0f);
    // An additive track steps from its reference, so one that writes nothing adds nothing.
    for (uint32_t k = additive_from; k < end; ++k)
    {
        const float w = WeightOnBone(set, p.weight_of[k], b);
        if (!(w > 0.0f))
            continue;
        vec value = p.references[k];
        Step(p, k, dt, *target, value, hints[std::min<size_t>(k - first, kHintRounds - 1)]);
        position = position + (value - p.references[k]) * w;
    }
    *target = position;
}
} // namespace

bool TRANSLATIONS_JOB::Validate() const
{
    return set && set->positions;
}

void TRANSLATIONS_JOB::Run() const
{
    assert(Validate() && "the translations stage runs on a set with positions");
    const FRAME_POSITIONS& p = *set->positions;
    SEGMENT_HINT hints[kHintRounds];
    for (size_t n = 0; n < p.animated_count; ++n)
        MixPosition(*set, p.animated[n], dt, hints);
}
