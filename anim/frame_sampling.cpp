// Segment search, batched key slerps and the values of the tracks that write nothing.
#include "anim/frame_sampling.h"

#include "anim/curve_graph_slerp.h"
#include "anim/skeleton.h"
#include "math/batch_trig.h"
#include "math/lanes.h"

#include <algorithm>
#include <cassert>

namespace
{

// Request r: segment p of g at fraction u, its value to go to slot.
inline void Request(FRAME_CHUNK& c, size_t r, const CCurveGraphSlerp& g, int p, float u, uint32_t slot)
{
    const CCurveGraphSlerp::SEGMENT_KEYS keys = g.KeysOf(p);
    c.from[r] = &keys.from->x;
    c.to[r] = &keys.to->x;
    c.omega[r] = keys.omega;
    c.sin_omega[r] = keys.sin_omega;
    c.u[r] = u;
    c.out[r] = slot;
}

// The sample's value at its track's time by the track's own search (its cursor), or request r
// for its key slerp; the hint then names the segment found. Returns whether it made the request.
[[gnu::noinline]] bool Search(FRAME_CHUNK& c, const SAMPLE& sample, SEGMENT_HINT& hint, size_t r)
{
    const FRAME_INPUT input = c.inputs[sample.slot];
    CController::CLOCK& clock = *input.clock;
    const CCurveGraphSlerp& g = *input.graph;
    const float t = clock.local_time;
    if (!g.HasSegmentConstants())
    {
        c.SetValue(sample.slot, g.EvaluateFrom(t, clock.cursor));
        return false;
    }
    int p = 0;
    float u = 0.0f;
    vec4 key;
    if (g.Locate(t, clock.cursor, key, p, u))
    {
        c.SetValue(sample.slot, key);
        return false;
    }
    const auto& keys = g.GetNodes();
    hint = SEGMENT_HINT{t, keys[static_cast<size_t>(p)].time, keys[static_cast<size_t>(p) + 1].time, u, p};
    Request(c, r, g, p, u, sample.slot);
    return true;
}

// The value of the sample's input at its track's time, or request r for its key slerp. The hint
// is reused where the track's time and its segment's key times equal the hint's: that is the
// segment the search would find, the cursor as the search leaves it. Returns whether it made the
// request.
inline bool Locate(FRAME_CHUNK& c, const SAMPLE& sample, SEGMENT_HINT& hint, size_t r)
{
    const FRAME_INPUT input = c.inputs[sample.slot];
    CController::CLOCK& clock = *input.clock;
    const CCurveGraphSlerp& g = *input.graph;
    if (__builtin_expect(SameBits(clock.local_time, hint.time) && g.SegmentTimesAre(hint.p, hint.t0, hint.t1),
                         1))
    {
        clock.cursor = hint.p;
        Request(c, r, g, hint.p, hint.u, sample.slot);
        return true;
    }
    return Search(c, sample, hint, r);
}

// An input whose track writes nothing takes the value written last before it in its bone's walk:
// the contributing input before it, or for the first the bone's rotation as the last frame left it.
// In walk order, so a run of such inputs passes one value along. An additive input takes its
// reference instead (the additive inputs follow the others, which never look back at them).
void TakePreviousValues(const FRAME_SET& set, FRAME_CHUNK& c)
{
    const size_t stride = c.stride;
    for (size_t k = 0; k < c.previous_count; ++k)
    {
        const uint32_t slot = c.previous[k];
        if (c.additive && c.additive[slot] > 0.0f) // an additive input that writes nothing adds nothing
        {
            c.SetValue(slot, vec4(c.references[0][slot], c.references[1][slot], c.references[2][slot],
                                  c.references[3][slot]));
            continue;
        }
        const size_t b = slot % stride;
        size_t before = slot;
        do
            before -= stride;
        while (before < slot && !(c.contributes[before / 16] >> (before % 16) & 1u));
        c.SetValue(slot, before < slot ? c.Value(before) : set.bones[c.first_bone + b].bone->Rotation());
    }
}

const vec4 kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// The key slerps of the chunk's requests, kWidth at a time, in CCurveGraphSlerp::Combine's steps
// and order: the sines' arguments (1 - u)|omega| and u|omega|, their sines, then from and to (to
// negated where omega's sign bit is set) weighted by sin_a / sin_omega and sin_b / sin_omega, or
// by 1 - u and u where sin_omega is 0.
template <typename L> [[gnu::always_inline]] inline void KeySlerpsLanes(FRAME_CHUNK& c)
{
    using F = typename L::F;
    const size_t n = c.request_count, lanes = (n + L::kWidth - 1) / L::kWidth * L::kWidth;
    for (size_t r = n; r < lanes; ++r) // lanes past the last request: computed, never stored
    {
        c.from[r] = c.to[r] = &kIdentity.x;
        c.omega[r] = c.sin_omega[r] = c.u[r] = 0.0f;
    }
    float* const sin_a = c.sines;
    float* const sin_b = c.sines + lanes;
    const F one = L::Set1(1.0f), zero = L::Set1(0.0f), minus_one = L::Set1(-1.0f);
    for (size_t g = 0; g < lanes; g += L::kWidth)
    {
        const F w = L::Abs(L::Load(c.omega + g)), u = L::Load(c.u + g);
        L::Store(sin_a + g, L::Mul(L::Sub(one, u), w));
        L::Store(sin_b + g, L::Mul(u, w));
    }
    SinBatch(c.sines, c.sines, 2 * lanes);
    for (size_t g = 0; g < lanes; g += L::kWidth)
    {
        F ax, ay, az, aw, bx, by, bz, bw;
        LoadTransposed<L>(c.from + g, ax, ay, az, aw);
        LoadTransposed<L>(c.to + g, bx, by, bz, bw);
        const typename L::M flip = L::Negative(L::Load(c.omega + g));
        bx = L::Select(flip, L::Mul(bx, minus_one), bx);
        by = L::Select(flip, L::Mul(by, minus_one), by);
        bz = L::Select(flip, L::Mul(bz, minus_one), bz);
        bw = L::Select(flip, L::Mul(bw, minus_one), bw);
        const F s = L::Load(c.sin_omega + g), u = L::Load(c.u + g);
        const typename L::M linear = L::Equal(s, zero);
        const F kp = L::Select(linear, L::Sub(one, u), L::Div(L::Load(sin_a + g), s));
        const F kq = L::Select(linear, u, L::Div(L::Load(sin_b + g), s));
        const F result[4] = {L::Add(L::Mul(kp, ax), L::Mul(kq, bx)), L::Add(L::Mul(kp, ay), L::Mul(kq, by)),
                             L::Add(L::Mul(kp, az), L::Mul(kq, bz)), L::Add(L::Mul(kp, aw), L::Mul(kq, bw))};
        // Mostly the requests of a vector are the inputs of one layer, bone after bone: their
        // slots follow each other and the lanes go to the value rows as they are.
        const uint32_t first = c.out[g];
        bool consecutive = g + L::kWidth <= n;
        for (int l = 1; l < L::kWidth && consecutive; ++l)
            consecutive = c.out[g + static_cast<size_t>(l)] == first + static_cast<uint32_t>(l);
        if (consecutive)
            for (int k = 0; k < 4; ++k)
                L::Store(c.values[k] + first, result[k]);
        else
        {
            float lanes_of[4][L::kWidth];
            for (int k = 0; k < 4; ++k)
                L::Store(lanes_of[k], result[k]);
            for (size_t l = 0; l < L::kWidth && g + l < n; ++l)
                for (int k = 0; k < 4; ++k)
                    c.values[k][c.out[g + l]] = lanes_of[k][l];
        }
    }
}

ANIM_LANES_DISPATCH(KeySlerps, FRAME_CHUNK&)

// The value rows of the chunk's layers set to 0 (whole vectors: stride is a multiple of kPad).
template <typename L> [[gnu::always_inline]] inline void ClearValuesLanes(FRAME_CHUNK& c)
{
    const typename L::F zero = L::Set1(0.0f);
    for (float* row : c.values)
        for (size_t i = 0; i < c.positions * c.stride; i += L::kWidth)
            L::Store(row + i, zero);
}

ANIM_LANES_DISPATCH(ClearValues, FRAME_CHUNK&)
} // namespace

bool SAMPLING_JOB::Validate() const
{
    return ChunkFits(set, chunk) && (chunk->inputs || chunk->positions == 0) && hints;
}

void SAMPLING_JOB::Run() const
{
    assert(Validate() && "sampling runs on a chunk the clocks and weights stage filled");
    FRAME_CHUNK& c = *chunk;
    ClearValues(c); // the slots of inputs that do not contribute read as 0
    size_t requests = 0;
    for (size_t k = 0, count = c.sample_count; k < count; ++k)
        requests += Locate(c, c.samples[k], hints[c.samples[k].hint], requests) ? 1 : 0;
    c.request_count = requests;
    if (requests > 0)
        KeySlerps(c);
    if (c.previous_count > 0)
        TakePreviousValues(*set, c);
}
