// Mixer construction in bone order, registration by bone index, the flat input plan and the
// per-frame passes.
#include "anim/bone_mixer_set.h"

#include "anim/batch_trig.h"
#include "anim/curve_graph_slerp.h"
#include "anim/pose_math.h"
#include "anim/skeleton.h"
#include "core/log.h"
#include "math/instruction_set.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <typeinfo>

namespace
{
// How many bones ahead the batched pass asks for a bone's and its tracks' memory; a uniform batch
// reads the tracks first (their clocks), so it asks for them further ahead.
constexpr size_t kAhead = 4;
constexpr size_t kTracksAhead = 8;

// Four quaternions, one per lane: the mixer blend of four bones at once, each lane with the
// operations of vec4::Slerp in its order (no fused multiply-adds), so each lane's result is the
// scalar one bit for bit.
struct QUAT_LANES
{
    __m128 x, y, z, w;
};

inline QUAT_LANES LoadLanes(vec4* const q[4])
{
    __m128 r0 = _mm_loadu_ps(&q[0]->x), r1 = _mm_loadu_ps(&q[1]->x);
    __m128 r2 = _mm_loadu_ps(&q[2]->x), r3 = _mm_loadu_ps(&q[3]->x);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return {r0, r1, r2, r3};
}

inline void StoreLanes(QUAT_LANES v, vec4* const q[4])
{
    _MM_TRANSPOSE4_PS(v.x, v.y, v.z, v.w);
    _mm_storeu_ps(&q[0]->x, v.x);
    _mm_storeu_ps(&q[1]->x, v.y);
    _mm_storeu_ps(&q[2]->x, v.z);
    _mm_storeu_ps(&q[3]->x, v.w);
}

inline __m128 DotLanes(const QUAT_LANES& a, const QUAT_LANES& b) // Dot4's order
{
    return _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z)),
        _mm_mul_ps(a.w, b.w));
}

inline bool SameBits(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x == y;
}

inline __m128 Select(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// q, or q * -1 where |p + q|^2 < |p - q|^2 (the shorter arc).
inline QUAT_LANES ShorterArc(const QUAT_LANES& p, const QUAT_LANES& q)
{
    const QUAT_LANES sum{_mm_add_ps(p.x, q.x), _mm_add_ps(p.y, q.y), _mm_add_ps(p.z, q.z),
                         _mm_add_ps(p.w, q.w)};
    const QUAT_LANES diff{_mm_sub_ps(p.x, q.x), _mm_sub_ps(p.y, q.y), _mm_sub_ps(p.z, q.z),
                          _mm_sub_ps(p.w, q.w)};
    const __m128 flip = _mm_cmplt_ps(DotLanes(sum, sum), DotLanes(diff, diff));
    const __m128 minus = _mm_set1_ps(-1.0f);
    return {Select(flip, _mm_mul_ps(q.x, minus), q.x), Select(flip, _mm_mul_ps(q.y, minus), q.y),
            Select(flip, _mm_mul_ps(q.z, minus), q.z), Select(flip, _mm_mul_ps(q.w, minus), q.w)};
}

// kp * p + kq * q per component.
inline QUAT_LANES Weighted(__m128 kp, const QUAT_LANES& p, __m128 kq, const QUAT_LANES& q)
{
    return {_mm_add_ps(_mm_mul_ps(kp, p.x), _mm_mul_ps(kq, q.x)),
            _mm_add_ps(_mm_mul_ps(kp, p.y), _mm_mul_ps(kq, q.y)),
            _mm_add_ps(_mm_mul_ps(kp, p.z), _mm_mul_ps(kq, q.z)),
            _mm_add_ps(_mm_mul_ps(kp, p.w), _mm_mul_ps(kq, q.w))};
}

} // namespace

CBoneMixerSet::CBoneMixerSet(const CSkeleton* aSkeleton) : skeleton(aSkeleton)
{
    const unsigned count = skeleton ? skeleton->GetBoneCount() : 0;
    skeleton_revision = skeleton ? skeleton->GetRevision() : 0;
    slots.resize(count);
    results.resize(count);
    for (unsigned i = 0; i < count; ++i)
        slots[i].bone = skeleton->GetBone(static_cast<int>(i));
    PlanRuns();
}

void CBoneMixerSet::Register(float* weight, signed char priority, CControllerGraph<vec4>* controller,
                             int bone_index)
{
    if (bone_index < 0 || static_cast<size_t>(bone_index) >= slots.size() || !controller)
        return;
    BONE_SLOT& slot = slots[static_cast<size_t>(bone_index)];
    const auto first = inputs.begin() + slot.first;
    if (slot.count > 0 && controller->GetTarget() != first->track->GetTarget())
    {
        CLog::Instance().Error("CControllerPriorityMixer::RegisterController - parameters don't match");
        return;
    }
    controller->SetPassive(true);

    // The batched pass evaluates the tracks itself: only the class itself over a slerp graph (a
    // subclass keeps its virtual Update) writing its own bone's rotation.
    const bool plain_slerp = typeid(*controller) == typeid(CControllerGraph<vec4>) &&
                             dynamic_cast<const CCurveGraphSlerp*>(controller->GetGraph()) != nullptr;
    if (!plain_slerp || controller->GetTarget() != &slot.bone->Rotation())
        batched = false;
    // Descending priority; equal priorities in registration order.
    const auto at =
        std::find_if(priorities.begin() + slot.first, priorities.begin() + slot.first + slot.count,
                     [priority](signed char p) { return p < priority; });
    inputs.insert(first + (at - priorities.begin() - slot.first), MIX_INPUT{controller, weight});
    priorities.insert(at, priority);
    ++slot.count;
    for (size_t i = static_cast<size_t>(bone_index) + 1; i < slots.size(); ++i)
        ++slots[i].first;
    PlanRuns();
    frame_lines.clear(); // the new track's clock is not in it
    clock_ranges = 0;
    clocks_planned = bones_planned = false;
}

bool CBoneMixerSet::SameWeights(size_t a, size_t b) const
{
    if (slots[a].count != slots[b].count)
        return false;
    for (uint32_t k = 0; k < slots[a].count; ++k)
        if (inputs[slots[a].first + k].weight != inputs[slots[b].first + k].weight)
            return false;
    return true;
}

bool CBoneMixerSet::TracksSideBySide(size_t first, size_t end) const
{
    const uint32_t n = slots[first].count;
    for (size_t i = first + 1; i < end; ++i)
        for (uint32_t k = 0; k < n; ++k)
        {
            const MIX_INPUT& in = inputs[slots[i].first + k];
            const MIX_INPUT& before = inputs[slots[i - 1].first + k];
            if (in.track != before.track + 1 || &in.track->Clock() != &before.track->Clock() + 1 ||
                &in.Slerp() != &before.Slerp() + 1)
                return false;
        }
    return true;
}

void CBoneMixerSet::PlanRuns()
{
    runs.clear();
    const size_t n = slots.size();
    const auto uniform_from = [&](size_t i)
    { return slots[i].count > 0 && i + 1 < n && SameWeights(i, i + 1); };
    for (size_t i = 0; i < n;)
    {
        size_t end = i + 1;
        if (uniform_from(i))
        {
            while (end < n && SameWeights(i, end))
                ++end;
            bool bones_side_by_side = true;
            for (size_t k = i + 1; k < end; ++k)
                bones_side_by_side = bones_side_by_side && slots[k].bone == slots[i].bone + (k - i);
            runs.push_back(
                RUN{static_cast<uint32_t>(end), true, TracksSideBySide(i, end), bones_side_by_side});
            i = end;
            continue;
        }
        while (end < n && end - i < kBatch &&
               slots[end].first + slots[end].count - slots[i].first <= kBatch && !uniform_from(end))
            ++end;
        runs.push_back(RUN{static_cast<uint32_t>(end), false, false, false});
        i = end;
    }
}

void CBoneMixerSet::PlanFrameLines()
{
    frame_lines.clear();
    size_t budget = kFrameLines;
    // Byte ranges of one group, merged by address into line ranges within the budget; false when
    // the budget cut the group short.
    std::vector<std::pair<uintptr_t, uintptr_t>> group;
    const auto add_group = [&]()
    {
        bool cut = false;
        std::sort(group.begin(), group.end());
        size_t k = 0;
        while (k < group.size() && budget > 0)
        {
            const uintptr_t first = group[k].first & ~uintptr_t{63};
            uintptr_t end = group[k].second;
            for (++k; k < group.size() && group[k].first <= ((end + 63) & ~uintptr_t{63}); ++k)
                end = std::max(end, group[k].second);
            const size_t wanted = (end - first + 63) / 64, lines = std::min(budget, wanted);
            cut = cut || lines < wanted;
            frame_lines.push_back(LINE_RANGE{first, static_cast<uint32_t>(lines)});
            budget -= lines;
        }
        cut = cut || k < group.size();
        group.clear();
        return !cut;
    };
    const auto bytes = [&](const void* p, size_t size)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        group.emplace_back(a, a + size);
    };
    for (const MIX_INPUT& input : inputs)
        bytes(&input.track->Clock(), sizeof(CController::CLOCK));
    clocks_planned = add_group();
    clock_ranges = static_cast<uint32_t>(frame_lines.size());
    // The results before the bones: the blend writes them before the pose pass needs the bones.
    if (!results.empty())
        bytes(results.data(), results.size() * sizeof(vec4));
    bones_planned = add_group();
    for (const BONE_SLOT& slot : slots)
        bytes(slot.bone, sizeof(CBone));
    bones_planned = add_group() && bones_planned;
}

void CBoneMixerSet::PrefetchFrame() const
{
    LINE_CURSOR clocks = LINE_CURSOR::Over(frame_lines.data(), frame_lines.data() + clock_ranges);
    while (!clocks.Done())
        clocks.Ask<4>(); // four at a time: the loop costs less than the asking
}

// A character's tracks and bones lie in blocks of their own on the heap, reached through pointers;
// once a crowd outgrows the caches every bone would wait for them in turn. Asking for the data two
// bones ahead lets those misses overlap with the work on the current bone. Reads only.
void CBoneMixerSet::PrefetchTracks(size_t i) const
{
    const BONE_SLOT& slot = slots[i];
    for (uint32_t k = slot.first; k < slot.first + slot.count; ++k)
    {
        __builtin_prefetch(inputs[k].track); // the track object: its clock and graph pointers
        __builtin_prefetch(inputs[k].weight);
    }
}

void CBoneMixerSet::PrefetchBone(const CBone& bone)
{
    const char* p = reinterpret_cast<const char*>(&bone);
    for (size_t offset = 0; offset < sizeof(CBone); offset += 64)
        __builtin_prefetch(p + offset);
}

inline bool CBoneMixerSet::Evaluate(CController::CLOCK& clock, const CCurveGraphSlerp& g, BATCH& batch,
                                    SEGMENT_HINT& hint, vec4& value)
{
    const float t = clock.local_time;
    if (!g.HasSegmentConstants())
    {
        value = g.EvaluateFrom(t, clock.cursor);
        return false;
    }
    int p = 0;
    float u = 0.0f;
    if (SameBits(t, hint.time) && g.SegmentTimesAre(hint.p, hint.t0, hint.t1))
    {
        // What the search would find, the cursor as it leaves it.
        p = hint.p;
        u = hint.u;
        clock.cursor = p;
    }
    else
    {
        if (g.Locate(t, clock.cursor, value, p, u))
            return false;
        const auto& nodes = g.GetNodes();
        hint =
            SEGMENT_HINT{t, nodes[static_cast<size_t>(p)].time, nodes[static_cast<size_t>(p) + 1].time, u, p};
    }
    AddRequest(batch, g, p, u, value);
    return true;
}

inline void CBoneMixerSet::AddRequest(BATCH& batch, const CCurveGraphSlerp& g, int p, float u, vec4& value)
{
    // Written from locals: the stores below may alias the arguments as far as the compiler knows.
    const size_t k = batch.request_count;
    float a, b;
    g.SineArguments(p, u, a, b);
    KEY_REQUEST& r = batch.requests[k];
    r.graph = &g;
    r.value = &value;
    r.p = p;
    r.u = u;
    batch.angles[2 * k] = a;
    batch.angles[2 * k + 1] = b;
    batch.request_count = k + 1;
}

inline void CBoneMixerSet::CollectShares(BATCH& batch, size_t i, float dt)
{
    // The budget walk of MixInputs. Every input of the bone writes the bone's rotation, so an input
    // that writes nothing (WAITING, FINISHED, STOP at its end) shares the value written last; the
    // rotation itself is written once, with the blend. The bone is read only when an input writes
    // nothing before any other did: in a crowd its memory is still on its way here.
    const BONE_SLOT& slot = slots[i];
    SHARE* const shares = batch.shares + (slot.first - slots[batch.first_bone].first);
    SHARE* out = shares;
    bool pending = false; // the previous share's value comes with the requests
    const MIX_INPUT* const begin = inputs.data() + slot.first;
    const MIX_INPUT* in = begin;
    const MIX_INPUT* const end = in + slot.count;
    float remaining = 1.0f;
    for (; in != end && remaining >= 0.0f; ++in)
    {
        SEGMENT_HINT& hint = batch.hints[std::min(static_cast<size_t>(in - begin), kHints - 1)];
        const float w = *in->weight;
        const float e = remaining - w >= 0.0f ? w : remaining;
        remaining -= w;
        if (!(w > 0.0f))
            continue;
        CControllerGraph<vec4>& track = *in->track;
        const CCurveGraphSlerp& g = in->Slerp();
        if (track.AdvanceClock(g, dt))
            pending = Evaluate(track.Clock(), g, batch, hint, out->value);
        else if (out == shares)
            out->value = slot.bone->Rotation();
        else if (pending)
            batch.copies[batch.copy_count++] = SHARE_COPY{&out->value, &out[-1].value};
        else
            out->value = out[-1].value;
        out->e = e;
        ++out;
    }
    batch.share_count[i - batch.first_bone] = static_cast<uint32_t>(out - shares);
    batch.unspent[i - batch.first_bone] = remaining > 0.0f ? remaining : 0.0f;
}

vec4 CBoneMixerSet::Mix(size_t i, float dt)
{
    BONE_SLOT& slot = slots[i];
    const MIX_INPUT* first = inputs.data() + slot.first;
    const MIX_INPUT* last = first + slot.count;
    const bool plain = batched; // every track a plain slerp track
    const auto advance = [dt, plain](const MIX_INPUT& in)
    {
        if (plain)
            in.track->UpdateWith(in.Slerp(), dt);
        else
            in.track->Update(dt);
        return static_cast<const vec4*>(in.track->GetTarget());
    };
    const auto blend = [](vec4& result, const vec4& v, float e) { result.Slerp(result, v, e); };
    float unspent;
    const bool mixed = MixInputs(first, last, results[i], advance, blend, unspent);
    if (mixed)
        if (vec4* out = first->track->GetTarget())
            *out = results[i];
    return PoseRotationOfBlend(results[i], unspent, mixed);
}

void CBoneMixerSet::Update(float dt)
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].count == 0)
            continue;
        const vec4 q = Mix(i, dt);
        CBone& bone = *slots[i].bone;
        BuildPose(bone.BindLocal(), q, bone.Position(), bone.Pose());
    }
}

bool CBoneMixerSet::CoversSkeleton(const CSkeleton& s) const
{
    return &s == skeleton && s.GetRevision() == skeleton_revision && s.GetBoneCount() == slots.size();
}

void CBoneMixerSet::EvaluateRequests(BATCH& batch)
{
    const size_t n = batch.request_count;
    float* sines = batch.angles; // the two arguments of each request, side by side
    for (size_t k = 0; k < n; k += 16) // a planned line every four requests
        batch.lines_ahead.Ask<4>();
    SinBatch(sines, sines, 2 * n);
    for (size_t k = 0; k < n; k += 16)
        batch.lines_ahead.Ask<4>();
    for (size_t k = 0; k < n; ++k)
    {
        const KEY_REQUEST& r = batch.requests[k];
        *r.value = r.graph->Combine(r.p, r.u, sines[2 * k], sines[2 * k + 1]);
    }
    for (size_t k = 0; k < batch.copy_count; ++k)
        *batch.copies[k].to = *batch.copies[k].from;
}

void CBoneMixerSet::RotationColumns(BATCH& batch) const
{
    const size_t bones = batch.end_bone - batch.first_bone;
    size_t b = 0;
    for (; b + 4 <= bones; b += 4)
    {
        const vec4* q[4];
        for (size_t l = 0; l < 4; ++l)
            q[l] = &batch.pose_rotations[b + l].v;
        RotationColumns4(q, &batch.rotation[b]);
    }
    if (b < bones) // the last bones, the missing lanes filled with the first of them
    {
        const vec4* q[4];
        __m128 columns[4][3];
        for (size_t l = 0; l < 4; ++l)
            q[l] = &batch.pose_rotations[std::min(b + l, bones - 1)].v;
        RotationColumns4(q, columns);
        for (size_t l = 0; b + l < bones; ++l)
            for (int j = 0; j < 3; ++j)
                batch.rotation[b + l][j] = columns[l][j];
    }
}

void CBoneMixerSet::BlendShares(BATCH& batch)
{
    const size_t first_bone = batch.first_bone, bones = batch.end_bone - first_bone;
    // Share j of bone i: the batch's shares start with the first bone's.
    const uint32_t base = slots[first_bone].first;
    const auto share_of = [&](size_t i, uint32_t j) -> SHARE& { return batch.shares[slots[i].first - base + j]; };
    // Round 0: result = v * e from each bone's first share.
    for (size_t b = 0; b < bones; ++b)
        if (batch.share_count[b] > 0)
        {
            SHARE& first = share_of(first_bone + b, 0);
            results[first_bone + b] = first.value * first.e;
        }
    // Round j: result = Slerp(result, v_j, e_j) for every bone with a share j, the arc cosines and
    // then the sines of all those bones taken together, in vec4::Slerp's order of operations.
    for (uint32_t j = 1;; ++j)
    {
        size_t m = 0;
        for (size_t b = 0; b < bones; ++b)
            if (batch.share_count[b] > j)
                batch.blending[m++] = static_cast<uint32_t>(first_bone + b);
        if (m == 0)
            break;
        float* cosines = batch.angles;
        float* omegas = cosines + m;
        // The sine arguments: omega, then (1 - e) omega, then e omega, m of each.
        float* weights = omegas + m; // e of each bone's share j
        float* sin_omega = weights + m;
        float* sin_p = sin_omega + m;
        float* sin_q = sin_p + m;
        size_t k = 0;
        for (; k + 4 <= m; k += 4) // four bones a lane each
        {
            vec4* p[4];
            vec4* q[4];
            float e[4];
            for (size_t l = 0; l < 4; ++l)
            {
                const size_t i = batch.blending[k + l];
                SHARE& share = share_of(i, j);
                p[l] = &results[i];
                q[l] = &share.value;
                e[l] = share.e;
            }
            _mm_storeu_ps(weights + k, _mm_setr_ps(e[0], e[1], e[2], e[3]));
            const QUAT_LANES pl = LoadLanes(p), ql = LoadLanes(q);
            const QUAT_LANES shorter = ShorterArc(pl, ql);
            StoreLanes(shorter, q);
            _mm_storeu_ps(cosines + k, DotLanes(pl, shorter));
        }
        for (; k < m; ++k)
        {
            const size_t i = batch.blending[k];
            const vec4& p = results[i];
            SHARE& share = share_of(i, j);
            vec4& q = share.value;
            weights[k] = share.e;
            const vec4 sum(p.x + q.x, p.y + q.y, p.z + q.z, p.w + q.w);
            const vec4 diff(p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w);
            if (Dot4(sum, sum) < Dot4(diff, diff))
                q = q * -1.0f;
            cosines[k] = Dot4(p, q);
        }
        AcosBatch(cosines, omegas, m);
        for (k = 0; k + 4 <= m; k += 4)
        {
            const __m128 omega = _mm_loadu_ps(omegas + k), e = _mm_loadu_ps(weights + k);
            _mm_storeu_ps(sin_omega + k, omega);
            _mm_storeu_ps(sin_p + k, _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), e), omega));
            _mm_storeu_ps(sin_q + k, _mm_mul_ps(e, omega));
        }
        for (; k < m; ++k)
        {
            sin_omega[k] = omegas[k];
            sin_p[k] = (1.0f - weights[k]) * omegas[k];
            sin_q[k] = weights[k] * omegas[k];
        }
        SinBatch(sin_omega, sin_omega, 3 * m);
        for (k = 0; k + 4 <= m; k += 4)
        {
            vec4* p[4];
            vec4* q[4];
            for (size_t l = 0; l < 4; ++l)
            {
                const size_t i = batch.blending[k + l];
                p[l] = &results[i];
                q[l] = &share_of(i, j).value;
            }
            const __m128 ev = _mm_loadu_ps(weights + k);
            const __m128 s0 = _mm_loadu_ps(sin_omega + k);
            // 1 - cos(omega) > 1e-8: the sines; otherwise the linear weights 1 - e and e.
            const __m128 wide =
                _mm_cmpgt_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_loadu_ps(cosines + k)), _mm_set1_ps(1e-8f));
            const __m128 kp =
                Select(wide, _mm_div_ps(_mm_loadu_ps(sin_p + k), s0), _mm_sub_ps(_mm_set1_ps(1.0f), ev));
            const __m128 kq = Select(wide, _mm_div_ps(_mm_loadu_ps(sin_q + k), s0), ev);
            StoreLanes(Weighted(kp, LoadLanes(p), kq, LoadLanes(q)), p);
        }
        for (; k < m; ++k)
        {
            const size_t i = batch.blending[k];
            const SHARE& share = share_of(i, j);
            vec4& p = results[i];
            const vec4& q = share.value;
            float kp, kq;
            if (1.0f - cosines[k] > 1e-8f)
            {
                kp = sin_p[k] / sin_omega[k];
                kq = sin_q[k] / sin_omega[k];
            }
            else
            {
                kp = 1.0f - share.e;
                kq = share.e;
            }
            p.Set(kp * p.x + kq * q.x, kp * p.y + kq * q.y, kp * p.z + kq * q.z, kp * p.w + kq * q.w);
        }
    }
    for (size_t b = 0; b < bones; ++b)
    {
        const size_t i = first_bone + b;
        const bool mixed = batch.share_count[b] > 0;
        if (mixed)
            slots[i].bone->Rotation() = results[i];
        batch.pose_rotations[b].v = PoseRotationOfBlend(results[i], batch.unspent[b], mixed);
    }
}

namespace
{
// A bone's pose, world and skinning matrices, in SSE or in AVX2 (the same values); rotation: M's
// rotation columns when the batched pass built them, else null and q is the rotation to build from.
struct SSE_PRODUCTS
{
    static void PoseWorldSkin(const CBone& bone, bool animated, const __m128* rotation, const vec4& q,
                              mat4& world, mat4& pose)
    {
        if (!animated)
            pose = bone.BindLocal();
        else if (rotation)
            BuildPoseFromColumns(bone.BindLocal(), rotation, bone.Position(), pose);
        else
            BuildPose(bone.BindLocal(), q, bone.Position(), pose);
        if (const CBone* parent = bone.GetParent())
            MulMat4(parent->World(), pose, world);
        else
            world = pose;
        MulMat4(world, bone.InverseBind(), pose);
    }
};

struct AVX2_PRODUCTS
{
    __attribute__((target("avx2"))) static void PoseWorldSkin(const CBone& bone, bool animated,
                                                              const __m128* rotation, const vec4& q,
                                                              mat4& world, mat4& pose)
    {
        const CBone* parent = bone.GetParent();
        const mat4* parent_world = parent ? &parent->World() : nullptr;
        if (animated && rotation)
            PoseWorldSkinWide(bone.BindLocal(), rotation, bone.Position(), parent_world, bone.InverseBind(),
                              world, pose);
        else
            PoseWorldSkinWide(bone.BindLocal(), animated, q, bone.Position(), parent_world,
                              bone.InverseBind(), world, pose);
    }
};
// AVX2_PRODUCTS but for the batched bones, whose products take a matrix per register.
struct AVX512_PRODUCTS
{
    __attribute__((target("avx512f"))) static void PoseWorldSkin(const CBone& bone, bool animated,
                                                                 const __m128* rotation, const vec4& q,
                                                                 mat4& world, mat4& pose)
    {
        if (!animated || !rotation)
        {
            AVX2_PRODUCTS::PoseWorldSkin(bone, animated, rotation, q, world, pose);
            return;
        }
        const CBone* parent = bone.GetParent();
        PoseWorldSkin512(bone.BindLocal(), rotation, bone.Position(), parent ? &parent->World() : nullptr,
                         bone.InverseBind(), world, pose);
    }
};
} // namespace

// The pass written once; always inlined, so that the AVX2 caller compiles it (and inlines its
// products) for AVX2.
template <typename Products>
[[gnu::always_inline]] inline void CBoneMixerSet::PoseAndMatricesWith(size_t first, size_t end,
                                                                      const BATCH* mixed, float dt)
{
    LINE_CURSOR lines_ahead = mixed ? mixed->lines_ahead : LINE_CURSOR{};
    for (size_t i = first; i < end; ++i)
    {
        if (mixed)
        {
            if ((i - first) % 4 == 0) // a planned line a bone
                lines_ahead.Ask<4>();
        }
        else if (i + 2 < end)
            PrefetchBone(*slots[i + 2].bone);
        // A uniform batch names its bones side by side where it can (and every one is animated).
        const bool side_by_side = mixed && mixed->bones;
        CBone& bone = side_by_side ? mixed->bones[i - mixed->first_bone] : *slots[i].bone;
        const bool animated = side_by_side || slots[i].count > 0;
        vec4 q(0.0f, 0.0f, 0.0f, 1.0f);
        if (animated && !mixed)
            q = Mix(i, dt);
        Products::PoseWorldSkin(bone, animated, mixed ? mixed->rotation[i - mixed->first_bone] : nullptr, q,
                                bone.World(), bone.Pose());
    }
    if (mixed)
        mixed->lines_ahead = lines_ahead;
}

void CBoneMixerSet::PoseAndMatrices(size_t first, size_t end, const BATCH* mixed, float dt)
{
    // The products of the instruction set in use: AVX-512F a matrix per register, AVX2 two columns
    // per instruction, else SSE.
    switch (CurrentInstructionSet())
    {
    case INSTRUCTION_SET::AVX512:
        PoseAndMatrices512(first, end, mixed, dt);
        break;
    case INSTRUCTION_SET::AVX2:
        PoseAndMatricesWide(first, end, mixed, dt);
        break;
    case INSTRUCTION_SET::SSE2:
        PoseAndMatricesWith<SSE_PRODUCTS>(first, end, mixed, dt);
        break;
    }
}

__attribute__((target("avx512f"))) void CBoneMixerSet::PoseAndMatrices512(size_t first, size_t end,
                                                                          const BATCH* mixed, float dt)
{
    PoseAndMatricesWith<AVX512_PRODUCTS>(first, end, mixed, dt);
}

__attribute__((target("avx2"))) void CBoneMixerSet::PoseAndMatricesWide(size_t first, size_t end,
                                                                        const BATCH* mixed, float dt)
{
    PoseAndMatricesWith<AVX2_PRODUCTS>(first, end, mixed, dt);
}

void CBoneMixerSet::MixRun(BATCH& batch, size_t first, size_t end, float dt)
{
    if (slots[first].count > kBatch) // more inputs than a batch takes: mixed on its own
    {
        PoseAndMatrices(first, end, nullptr, dt);
        return;
    }
    batch.first_bone = first;
    batch.end_bone = end;
    batch.bones = nullptr;
    batch.request_count = 0;
    batch.copy_count = 0;
    for (size_t k = first; k < first + kAhead && k < end; ++k)
        PrefetchBone(*slots[k].bone);
    for (size_t k = first; k < end; ++k)
    {
        if (k + kAhead < end)
        {
            PrefetchTracks(k + kAhead);
            PrefetchBone(*slots[k + kAhead].bone); // for the pose pass after the blend
        }
        CollectShares(batch, k, dt);
    }
    EvaluateRequests(batch);
    BlendShares(batch);
    RotationColumns(batch);
    PoseAndMatrices(first, end, &batch, dt);
}

void CBoneMixerSet::MixUniformRun(BATCH& batch, size_t first, size_t end, const RUN& run, float dt)
{
    // The budget walk of MixInputs, taken once: every bone of the run reads the same weights.
    const MIX_INPUT* const in = inputs.data() + slots[first].first;
    batch.rounds = 0;
    float remaining = 1.0f;
    for (uint32_t k = 0; k < slots[first].count && remaining >= 0.0f; ++k)
    {
        const float w = *in[k].weight;
        const float e = remaining - w >= 0.0f ? w : remaining;
        remaining -= w;
        if (!(w > 0.0f))
            continue;
        if (batch.rounds == kBatch)
        {
            PoseAndMatrices(first, end, nullptr, dt); // more rounds than a batch holds: bone by bone
            return;
        }
        batch.round_input[batch.rounds] = k;
        batch.round_weight[batch.rounds] = e;
        batch.round_hints[batch.rounds] = kNoHint;
        ++batch.rounds;
    }
    batch.uniform_unspent = remaining > 0.0f ? remaining : 0.0f;
    if (batch.rounds == 0) // nothing contributes: the bones keep their rotations, their poses the bind pose
    {
        PoseAndMatrices(first, end, nullptr, dt);
        return;
    }
    const size_t per_batch = kBatch / batch.rounds;
    for (size_t b = first; b < end; b += per_batch)
        MixUniformBatch(batch, b, std::min(end, b + per_batch), run, dt);
}

// A round's tracks side by side: bone b's clock and graph are the first bone's plus b.
struct CBoneMixerSet::ROUND_SIDE_BY_SIDE
{
    CController::CLOCK* clocks;
    const CCurveGraphSlerp* graphs;
    CController::CLOCK& Clock(size_t b) const { return clocks[b]; }
    const CCurveGraphSlerp& Graph(size_t b) const { return graphs[b]; }
    void Prefetch(size_t b) const { __builtin_prefetch(clocks + b); }
    bool asked_for; // the frame's lines hold the clocks
    bool AskedFor() const { return asked_for; }
};

// A round's tracks as the inputs name them: bone b's is stride inputs after the bone before's.
struct CBoneMixerSet::ROUND_OF_INPUTS
{
    const MIX_INPUT* first;
    uint32_t stride;
    CController::CLOCK& Clock(size_t b) const { return first[b * stride].track->Clock(); }
    const CCurveGraphSlerp& Graph(size_t b) const { return first[b * stride].Slerp(); }
    void Prefetch(size_t b) const { __builtin_prefetch(first[b * stride].track); }
    bool AskedFor() const { return false; } // the track objects are not among the frame's lines
};

// The slow part of a step, apart so that the loop keeps its values in registers.
[[gnu::noinline]] bool CBoneMixerSet::SearchAndEvaluate(CController::CLOCK& clock, const CCurveGraphSlerp& g,
                                                        BATCH& batch, SEGMENT_HINT& hint, vec4& value)
{
    return Evaluate(clock, g, batch, hint, value);
}

template <typename ROUND, typename STEP>
size_t CBoneMixerSet::StepRound(BATCH& batch, const ROUND& round, size_t bones, size_t j, float dt, STEP step)
{
    SEGMENT_HINT& hint = batch.round_hints[j];
    RAW_VALUE* const row = batch.values + j * bones;
    uint8_t* const kinds = batch.share_kinds + j * bones;
    size_t deferred = 0;
    const size_t ask_until = round.AskedFor() ? 0 : bones; // the tracks asked for ahead up to here
    for (size_t b = 0; b < kTracksAhead && b < ask_until; ++b)
        round.Prefetch(b);
    for (size_t b = 0; b < bones; ++b)
    {
        if (b + kTracksAhead < ask_until)
            round.Prefetch(b + kTracksAhead);
        step(b);
        CController::CLOCK& clock = round.Clock(b);
        const CCurveGraphSlerp& g = round.Graph(b);
        const float t = clock.local_time + dt * clock.speed;
        if (__builtin_expect(clock.state == CController::ACTIVE && g.HasSegmentConstants(), 1))
        {
            // Mostly the round's tracks keep step over keys at the same times: the new time lies in
            // the segment the hint holds, so this is the clock step and search of Evaluate.
            if (__builtin_expect(SameBits(t, hint.time) && g.SegmentTimesAre(hint.p, hint.t0, hint.t1), 1))
            {
                clock.local_time = t;
                clock.cursor = hint.p;
                AddRequest(batch, g, hint.p, hint.u, row[b].v);
                kinds[b] = kRequested;
                continue;
            }
            if (!g.IsPastEnd(t))
            {
                clock.local_time = t;
                kinds[b] = SearchAndEvaluate(clock, g, batch, hint, row[b].v) ? kRequested : kValued;
                continue;
            }
        }
        kinds[b] = kDeferred;
        ++deferred;
    }
    return deferred;
}

void CBoneMixerSet::MixUniformBatch(BATCH& batch, size_t first, size_t end, const RUN& run, float dt)
{
    const bool side_by_side = run.side_by_side;
    batch.bones = run.bones_side_by_side ? slots[first].bone : nullptr;
    const auto bone_of = [&](size_t b) -> CBone&
    { return batch.bones ? batch.bones[b] : *slots[first + b].bone; };
    batch.first_bone = first;
    batch.end_bone = end;
    batch.request_count = 0;
    batch.copy_count = 0;
    const size_t bones = end - first, rounds = batch.rounds;
    const uint32_t stride = slots[first].count;
    const MIX_INPUT* const in = inputs.data() + slots[first].first;
    // Bone b's track of round j, its clock and its graph: side by side, the first bone's plus b;
    // else read from the inputs.
    CControllerGraph<vec4>* first_tracks[kBatch];
    CController::CLOCK* first_clocks[kBatch];
    const CCurveGraphSlerp* first_graphs[kBatch];
    for (size_t j = 0; j < rounds; ++j)
    {
        const MIX_INPUT& input = in[batch.round_input[j]];
        first_tracks[j] = input.track;
        first_clocks[j] = &input.track->Clock();
        first_graphs[j] = &input.Slerp();
    }
    const auto track_of = [&](size_t b, size_t j) -> CControllerGraph<vec4>&
    { return side_by_side ? first_tracks[j][b] : *in[b * stride + batch.round_input[j]].track; };
    // Round by round, the tracks whose clocks take their usual step (ACTIVE, not past the end):
    // clock, segment and request, or the key itself as the value. Such a step draws no random number
    // and touches nothing but its track, so its place in the order does not matter; the others are
    // left to the pass after, which takes them bone after bone, as the mixers do.
    uint8_t* const kinds = batch.share_kinds;
    size_t deferred = 0;
    for (size_t j = 0; j < rounds; ++j)
    {
        for (size_t b = 0; b < bones; b += 8) // a planned line every other track
            batch.lines_ahead.Ask<4>();
        // the bones, for the blend and the products, from the start
        const bool bones_ahead = j == 0 && !bones_planned;
        if (bones_ahead)
            for (size_t b = 0; b < kAhead && b < bones; ++b)
                PrefetchBone(bone_of(b));
        const auto ahead = [&](size_t b)
        {
            if (bones_ahead && b + kAhead < bones)
                PrefetchBone(bone_of(b + kAhead));
        };
        if (side_by_side)
            deferred += StepRound(batch, ROUND_SIDE_BY_SIDE{first_clocks[j], first_graphs[j], clocks_planned},
                                  bones, j, dt, ahead);
        else
            deferred +=
                StepRound(batch, ROUND_OF_INPUTS{in + batch.round_input[j], stride}, bones, j, dt, ahead);
    }
    // The others as CollectShares, bone after bone (tracks that end with RANDOM draw in the same
    // order); a share whose track writes nothing takes the value before it, once that is known.
    for (size_t b = 0; b < bones && deferred > 0; ++b)
    {
        bool pending = false;
        for (size_t j = 0; j < rounds; ++j)
        {
            const uint8_t kind = kinds[j * bones + b];
            if (kind != kDeferred)
            {
                pending = kind == kRequested;
                continue;
            }
            --deferred;
            CControllerGraph<vec4>& track = track_of(b, j);
            // a batched track plays a CCurveGraphSlerp (MIX_INPUT::Slerp)
            const CCurveGraphSlerp& g = *static_cast<const CCurveGraphSlerp*>(track.GetGraph());
            vec4& value = batch.values[j * bones + b].v;
            if (track.AdvanceClock(g, dt))
                pending = Evaluate(track.Clock(), g, batch, batch.round_hints[j], value);
            else if (j == 0)
                value = bone_of(b).Rotation();
            else if (pending)
                batch.copies[batch.copy_count++] = SHARE_COPY{&value, &batch.values[(j - 1) * bones + b].v};
            else
                value = batch.values[(j - 1) * bones + b].v;
        }
    }
    EvaluateRequests(batch);
    BlendUniform(batch);
    PoseAndMatrices(first, end, &batch, dt);
}

void CBoneMixerSet::BlendUniform(BATCH& batch)
{
    const size_t first = batch.first_bone, bones = batch.end_bone - first, quads = (bones + 3) / 4;
    // Lanes past the last bone repeat it; they are computed and never stored.
    const auto values_of = [&](size_t j, size_t q)
    {
        RAW_VALUE* const row = batch.values + j * bones;
        vec4* v[4];
        for (size_t l = 0; l < 4; ++l)
            v[l] = &row[4 * q + 4 <= bones ? 4 * q + l : std::min(4 * q + l, bones - 1)].v;
        return LoadLanes(v);
    };
    const auto lanes = [](__m128* x) { return QUAT_LANES{x[0], x[1], x[2], x[3]}; };
    const auto keep = [](__m128* x, const QUAT_LANES& v)
    {
        x[0] = v.x;
        x[1] = v.y;
        x[2] = v.z;
        x[3] = v.w;
    };
    // Round 0: result = v * e.
    const __m128 e0 = _mm_set1_ps(batch.round_weight[0]);
    for (size_t q = 0; q < quads; ++q)
    {
        const QUAT_LANES v = values_of(0, q);
        keep(batch.result_lanes[q],
             {_mm_mul_ps(v.x, e0), _mm_mul_ps(v.y, e0), _mm_mul_ps(v.z, e0), _mm_mul_ps(v.w, e0)});
    }
    // Round j: result = Slerp(result, v_j, e_j) in vec4::Slerp's order of operations.
    const size_t lanes_count = 4 * quads;
    float* const cosines = batch.angles;
    float* const omegas = cosines + lanes_count;
    float* const sin_omega = omegas + lanes_count; // then sin_p, sin_q
    float* const sin_p = sin_omega + lanes_count;
    float* const sin_q = sin_p + lanes_count;
    for (size_t j = 1; j < batch.rounds; ++j)
    {
        for (size_t q = 0; q < quads; ++q) // two planned lines a quad
            batch.lines_ahead.Ask<2>();
        for (size_t q = 0; q < quads; ++q)
        {
            const QUAT_LANES p = lanes(batch.result_lanes[q]);
            const QUAT_LANES shorter = ShorterArc(p, values_of(j, q));
            keep(batch.other_lanes[q], shorter);
            _mm_storeu_ps(cosines + 4 * q, DotLanes(p, shorter));
        }
        AcosBatch(cosines, omegas, lanes_count);
        const float e = batch.round_weight[j];
        const __m128 ev = _mm_set1_ps(e), one_minus_e = _mm_set1_ps(1.0f - e);
        for (size_t k = 0; k < lanes_count; k += 4)
        {
            const __m128 omega = _mm_loadu_ps(omegas + k);
            _mm_storeu_ps(sin_omega + k, omega);
            _mm_storeu_ps(sin_p + k, _mm_mul_ps(one_minus_e, omega));
            _mm_storeu_ps(sin_q + k, _mm_mul_ps(ev, omega));
        }
        SinBatch(sin_omega, sin_omega, 3 * lanes_count);
        for (size_t q = 0; q < quads; ++q)
        {
            const size_t k = 4 * q;
            const __m128 s0 = _mm_loadu_ps(sin_omega + k);
            // 1 - cos(omega) > 1e-8: the sines; otherwise the linear weights 1 - e and e.
            const __m128 wide =
                _mm_cmpgt_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_loadu_ps(cosines + k)), _mm_set1_ps(1e-8f));
            const __m128 kp = Select(wide, _mm_div_ps(_mm_loadu_ps(sin_p + k), s0), one_minus_e);
            const __m128 kq = Select(wide, _mm_div_ps(_mm_loadu_ps(sin_q + k), s0), ev);
            keep(batch.result_lanes[q],
                 Weighted(kp, lanes(batch.result_lanes[q]), kq, lanes(batch.other_lanes[q])));
        }
    }
    // The blends become the mixers' results and the bones' rotations; the poses are built from them
    // as the bone-by-bone runs' are (PoseRotationOfBlend, then RotationColumns).
    for (size_t q = 0; q < quads; ++q)
    {
        vec4 result[4];
        vec4* out[4] = {&result[0], &result[1], &result[2], &result[3]};
        StoreLanes(lanes(batch.result_lanes[q]), out);
        for (size_t l = 0; l < 4 && 4 * q + l < bones; ++l)
        {
            const size_t i = first + 4 * q + l;
            results[i] = result[l];
            (batch.bones ? batch.bones[i - first] : *slots[i].bone).Rotation() = result[l];
            batch.pose_rotations[i - first].v = PoseRotationOfBlend(result[l], batch.uniform_unspent, true);
        }
    }
    RotationColumns(batch);
}

size_t CBoneMixerSet::FirstLines(const void* lines[], size_t n) const
{
    size_t count = 0;
    const auto add = [&](const void* p)
    {
        if (count < n)
            lines[count++] = p;
    };
    add(this);
    add(runs.data());
    add(slots.data());
    add(inputs.data());
    add(frame_lines.data());
    if (!slots.empty()) // the weights: the channels read them first
        for (uint32_t k = slots[0].first; k < slots[0].first + slots[0].count; ++k)
            add(inputs[k].weight);
    return count;
}

void CBoneMixerSet::UpdateWithMatrices(float dt)
{
    const size_t n = slots.size();
    if (!batched)
    {
        PoseAndMatrices(0, n, nullptr, dt);
        return;
    }
    BATCH batch;
    for (SEGMENT_HINT& hint : batch.hints)
        hint = kNoHint;
    batch.lines_ahead =
        LINE_CURSOR::Over(frame_lines.data() + clock_ranges, frame_lines.data() + frame_lines.size());
    size_t i = 0;
    for (const RUN& run : runs)
    {
        if (run.uniform)
            MixUniformRun(batch, i, run.end, run, dt);
        else
            MixRun(batch, i, run.end, dt);
        i = run.end;
    }
}

const CBoneRotationMixer* CBoneMixerSet::GetMixer(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= slots.size())
        return nullptr;
    const size_t i = static_cast<size_t>(index);
    views.resize(slots.size());
    if (!views[i])
        views[i] = std::make_unique<CBoneRotationMixer>("_AnimBoneMixer");
    CBoneRotationMixer& mixer = *views[i];
    mixer.nodes.clear();
    for (uint32_t k = slots[i].first; k < slots[i].first + slots[i].count; ++k)
        mixer.nodes.push_back(CBoneRotationMixer::MIX_NODE{inputs[k].track, inputs[k].weight, priorities[k]});
    mixer.result = results[i];
    return &mixer;
}
