// Segment search, batched key slerps and the values of the tracks that write nothing.
#include "anim/frame_sampling.h"

#include "anim/curve_graph_slerp.h"
#include "anim/skeleton.h"
#include "math/batch_trig.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace
{
bool SameBits(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x == y;
}

// The value of share `share` at its track's time, or a request for its key slerp. The hint is
// reused where the track's time and its segment's key times equal the hint's: that is the segment
// the search would find, the cursor as the search leaves it.
// Returns whether it made request r.
inline bool Locate(FRAME_CHUNK& c, const SAMPLE& sample, SEGMENT_HINT& hint, size_t r)
{
    CController::CLOCK& clock = *sample.clock;
    const CCurveGraphSlerp& g = *sample.graph;
    const float t = clock.local_time;
    vec4& value = c.value[sample.share];
    if (!g.HasSegmentConstants())
    {
        value = g.EvaluateFrom(t, clock.cursor);
        return false;
    }
    int p = 0;
    float u = 0.0f;
    if (SameBits(t, hint.time) && g.SegmentTimesAre(hint.p, hint.t0, hint.t1))
    {
        p = hint.p;
        u = hint.u;
        clock.cursor = p;
    }
    else
    {
        if (g.Locate(t, clock.cursor, value, p, u))
            return false;
        const auto& keys = g.GetNodes();
        hint = SEGMENT_HINT{t, keys[static_cast<size_t>(p)].time, keys[static_cast<size_t>(p) + 1].time, u, p};
    }
    float a, b; // written from locals: the stores below may alias the hint as far as the compiler knows
    g.SineArguments(p, u, a, b);
    c.sines[2 * r] = a;
    c.sines[2 * r + 1] = b;
    c.requests[r] = KEY_REQUEST{&g, sample.share, p, u};
    return true;
}

// A share whose track writes nothing takes the value written last before it in its bone's walk:
// the share before it (one round earlier), or for the first share the bone's rotation as the last
// frame left it. In walk order, so a run of such shares passes one value along.
void TakePreviousValues(const FRAME_SET& set, FRAME_CHUNK& c)
{
    const size_t n = c.bone_count;
    for (size_t k = 0; k < c.previous_count; ++k)
    {
        const uint32_t share = c.previous[k];
        c.value[share] = share < n ? set.bones[c.first_bone + share].bone->Rotation() : c.value[share - n];
    }
}
} // namespace

bool SAMPLING_JOB::Validate() const
{
    return set && chunk && hints && chunk->bone_count > 0 && chunk->rounds * chunk->bone_count <= FRAME_CHUNK::kShares;
}

void SAMPLING_JOB::Run() const
{
    assert(Validate() && "sampling runs on a chunk the clocks and weights stage filled");
    FRAME_CHUNK& c = *chunk;
    size_t requests = 0;
    for (size_t k = 0, count = c.sample_count; k < count; ++k)
        requests += Locate(c, c.samples[k], hints[c.samples[k].hint], requests) ? 1 : 0;
    c.request_count = requests;
    SinBatch(c.sines, c.sines, 2 * c.request_count);
    for (size_t r = 0; r < c.request_count; ++r)
    {
        const KEY_REQUEST& q = c.requests[r];
        c.value[q.share] = q.graph->Combine(q.p, q.u, c.sines[2 * r], c.sines[2 * r + 1]);
    }
    if (c.previous_count > 0)
        TakePreviousValues(*set, c);
}
