// The position budget walk per bone, and the additive positions after it.
#include "anim/frame_translations.h"

#include "anim/controller_graph.h"

#include <cassert>

namespace
{
// Input k's weight on bone b: its channel's weight, times the weight's mask on b where it has one.
float WeightOn(const FRAME_SET& set, uint16_t w, uint32_t b)
{
    const float value = w == 0 ? 0.0f : *set.weights[w];
    return set.masks && !set.masks[w].empty() ? value * set.masks[w][b] : value;
}

// Bone b's position; target is its bone's Position(), which every input writes.
void MixPosition(const FRAME_SET& set, uint32_t b, float dt)
{
    const FRAME_POSITIONS& p = *set.positions;
    const uint32_t first = p.first[b], end = first + p.count[b];
    vec* const target = p.tracks[first]->GetTarget();
    if (!target)
        return;
    uint32_t additive_from = end;
    while (set.additive && additive_from > first && set.additive[p.weight_of[additive_from - 1]])
        --additive_from;
    // An input that writes nothing takes the value written before it (as the rotation mixers do).
    float remaining = 1.0f;
    bool mixed = false;
    vec result(0.0f, 0.0f, 0.0f);
    for (uint32_t k = first; k < additive_from && remaining >= 0.0f; ++k)
    {
        const float w = WeightOn(set, p.weight_of[k], b);
        const float e = remaining - w >= 0.0f ? w : remaining;
        remaining -= w;
        if (!(w > 0.0f))
            continue;
        p.tracks[k]->Update(dt);
        result = mixed ? result + *target * e : *target * e;
        mixed = true;
    }
    vec position = mixed ? result : vec(0.0f, 0.0f, 0.0f);
    // An additive track steps with its reference in the target, so one that writes nothing adds
    // nothing.
    for (uint32_t k = additive_from; k < end; ++k)
    {
        const float w = WeightOn(set, p.weight_of[k], b);
        if (!(w > 0.0f))
            continue;
        *target = p.references[k];
        p.tracks[k]->Update(dt);
        position = position + (*target - p.references[k]) * w;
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
    for (size_t n = 0; n < p.animated_count; ++n)
        MixPosition(*set, p.animated[n], dt);
}
