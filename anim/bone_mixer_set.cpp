// Mixer construction in bone order, registration by bone index, the flat input plan and the
// per-frame passes.
#include "anim/bone_mixer_set.h"

#include "anim/batch_trig.h"
#include "anim/curve_graph_slerp.h"
#include "anim/pose_math.h"
#include "anim/skeleton.h"
#include "core/log.h"

#include <algorithm>
#include <typeinfo>

namespace
{
// The pose products with AVX2 where the processor has it.
const bool kWideProducts = ProcessorHasAvx2();
// How many bones ahead the batched pass asks for a bone's and its tracks' memory.
constexpr size_t kAhead = 4;

void PrefetchRange(const void* data, size_t bytes)
{
    const char* p = static_cast<const char*>(data);
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(p + offset);
}
} // namespace

CBoneMixerSet::CBoneMixerSet(const CSkeleton* aSkeleton) : skeleton(aSkeleton)
{
    const unsigned count = skeleton ? skeleton->GetBoneCount() : 0;
    skeleton_revision = skeleton ? skeleton->GetRevision() : 0;
    slots.resize(count);
    for (unsigned i = 0; i < count; ++i)
        slots[i].bone = skeleton->GetBone(static_cast<int>(i));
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
}

// A character's tracks and bones lie in blocks of their own on the heap, reached through pointers;
// once a crowd outgrows the caches every bone would wait for them in turn. Asking for the data two
// bones ahead lets those misses overlap with the work on the current bone. Reads only.
void CBoneMixerSet::PrefetchTracks(size_t i) const
{
    const BONE_SLOT& slot = slots[i];
    for (uint32_t k = slot.first; k < slot.first + slot.count; ++k)
    {
        __builtin_prefetch(inputs[k].track); // the clock fields, in the track's first cache line
        __builtin_prefetch(inputs[k].weight);
    }
}

void CBoneMixerSet::PrefetchBone(const CBone& bone)
{
    const char* p = reinterpret_cast<const char*>(&bone);
    for (size_t offset = 0; offset < sizeof(CBone); offset += 64)
        __builtin_prefetch(p + offset);
}

inline void CBoneMixerSet::Evaluate(MIX_INPUT& in, BATCH& batch, SHARE& last)
{
    const CCurveGraphSlerp& g = in.Slerp();
    const float t = in.track->GetLocalTime();
    last.request = -1;
    if (!g.HasSegmentConstants())
    {
        last.value = g.EvaluateFrom(t, in.track->SearchHint());
        return;
    }
    KEY_REQUEST& r = batch.requests[batch.request_count];
    if (g.Locate(t, in.track->SearchHint(), last.value, r.p, r.u))
        return;
    r.graph = &g;
    last.request = static_cast<int>(batch.request_count++);
}

void CBoneMixerSet::CollectShares(BATCH& batch, size_t i, float dt)
{
    // The budget walk of MixInputs. Every input of the bone writes the bone's rotation, so an input
    // that writes nothing (WAITING, FINISHED, STOP at its end) shares the value written last; the
    // rotation itself is written once, with the blend. The bone is read only when an input writes
    // nothing before any other did: in a crowd its memory is still on its way here.
    const BONE_SLOT& slot = slots[i];
    SHARE last;
    last.request = -1;
    last.e = 0.0f;
    bool written = false;
    uint32_t count = 0;
    float remaining = 1.0f;
    SHARE* const shares = batch.shares + (slot.first - slots[batch.first_bone].first);
    for (uint32_t k = slot.first; k < slot.first + slot.count && remaining >= 0.0f; ++k)
    {
        MIX_INPUT& in = inputs[k];
        const float w = *in.weight;
        const float e = remaining - w >= 0.0f ? w : remaining;
        remaining -= w;
        if (!(w > 0.0f))
            continue;
        if (in.track->AdvanceClock(in.Slerp(), dt))
        {
            Evaluate(in, batch, last);
            written = true;
        }
        else if (!written)
        {
            last.value = slot.bone->Rotation();
            last.request = -1;
            written = true;
        }
        SHARE& share = shares[count++];
        share = last;
        share.e = e;
    }
    batch.share_count[i - batch.first_bone] = count;
}

void CBoneMixerSet::Mix(size_t i, float dt)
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
    if (MixInputs(first, last, slot.result, advance, blend))
        if (vec4* out = first->track->GetTarget())
            *out = slot.result;
}

void CBoneMixerSet::Update(float dt)
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].count == 0)
            continue;
        Mix(i, dt);
        slots[i].bone->RebuildPose();
    }
}

bool CBoneMixerSet::CoversSkeleton(const CSkeleton& s) const
{
    return &s == skeleton && s.GetRevision() == skeleton_revision && s.GetBoneCount() == slots.size();
}

void CBoneMixerSet::EvaluateRequests(BATCH& batch)
{
    const size_t n = batch.request_count;
    float* a = batch.angles;
    float* b = a + n;
    for (size_t k = 0; k < n; ++k)
    {
        const KEY_REQUEST& r = batch.requests[k];
        r.graph->SineArguments(r.p, r.u, a[k], b[k]);
    }
    SinBatch(a, a, 2 * n);
    for (size_t k = 0; k < n; ++k)
    {
        KEY_REQUEST& r = batch.requests[k];
        r.value = r.graph->Combine(r.p, r.u, a[k], b[k]);
    }
}

void CBoneMixerSet::BlendShares(BATCH& batch)
{
    const size_t first_bone = batch.first_bone, bones = batch.end_bone - first_bone;
    SHARE* const shares = batch.shares - slots[first_bone].first; // indexed by input number
    const auto resolve = [&batch](SHARE& share) -> vec4&
    {
        if (share.request >= 0)
        {
            share.value = batch.requests[static_cast<size_t>(share.request)].value;
            share.request = -1;
        }
        return share.value;
    };
    // Round 0: result = v * e from each bone's first share.
    for (size_t b = 0; b < bones; ++b)
        if (batch.share_count[b] > 0)
        {
            SHARE& first = shares[slots[first_bone + b].first];
            slots[first_bone + b].result = resolve(first) * first.e;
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
        float* sines = omegas + m; // three per bone: omega, (1 - e) omega, e omega
        for (size_t k = 0; k < m; ++k)
        {
            const size_t i = batch.blending[k];
            const vec4& p = slots[i].result;
            vec4& q = resolve(shares[slots[i].first + j]);
            const vec4 sum(p.x + q.x, p.y + q.y, p.z + q.z, p.w + q.w);
            const vec4 diff(p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w);
            if (Dot4(sum, sum) < Dot4(diff, diff))
                q = q * -1.0f;
            cosines[k] = Dot4(p, q);
        }
        AcosBatch(cosines, omegas, m);
        for (size_t k = 0; k < m; ++k)
        {
            const float e = shares[slots[batch.blending[k]].first + j].e;
            sines[3 * k] = omegas[k];
            sines[3 * k + 1] = (1.0f - e) * omegas[k];
            sines[3 * k + 2] = e * omegas[k];
        }
        SinBatch(sines, sines, 3 * m);
        for (size_t k = 0; k < m; ++k)
        {
            const size_t i = batch.blending[k];
            const SHARE& share = shares[slots[i].first + j];
            vec4& p = slots[i].result;
            const vec4& q = share.value;
            float kp, kq;
            if (1.0f - cosines[k] > 1e-8f)
            {
                kp = sines[3 * k + 1] / sines[3 * k];
                kq = sines[3 * k + 2] / sines[3 * k];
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
        if (batch.share_count[b] > 0)
            slots[first_bone + b].bone->Rotation() = slots[first_bone + b].result;
}

namespace
{
// The pose build and 4x4 product of the pass, in SSE or in AVX2 (the same values).
struct SSE_PRODUCTS
{
    static void Pose(const mat4& bind_local, const vec4& rotation, const vec& position, mat4& pose)
    {
        BuildPose(bind_local, rotation, position, pose);
    }
    static void Mul(const mat4& a, const mat4& b, mat4& r) { MulMat4(a, b, r); }
};

struct AVX2_PRODUCTS
{
    __attribute__((target("avx2"))) static void Pose(const mat4& bind_local, const vec4& rotation,
                                                     const vec& position, mat4& pose)
    {
        BuildPoseWide(bind_local, rotation, position, pose);
    }
    __attribute__((target("avx2"))) static void Mul(const mat4& a, const mat4& b, mat4& r)
    {
        MulMat4Wide(a, b, r);
    }
};
} // namespace

// The pass written once; always inlined, so that the AVX2 caller compiles it (and inlines its
// products) for AVX2.
template <typename Products>
[[gnu::always_inline]] inline void CBoneMixerSet::PoseAndMatricesWith(size_t first, size_t end, bool mixed,
                                                                      float dt)
{
    for (size_t i = first; i < end; ++i)
    {
        if (!mixed && i + 2 < end)
            PrefetchBone(*slots[i + 2].bone);
        CBone& bone = *slots[i].bone;
        mat4& pose = bone.Pose();
        if (slots[i].count > 0)
        {
            if (!mixed)
                Mix(i, dt);
            Products::Pose(bone.BindLocal(), bone.Rotation(), bone.Position(), pose);
        }
        else
            pose = bone.BindLocal();
        const CBone* parent = bone.GetParent();
        if (parent)
            Products::Mul(parent->World(), pose, bone.World());
        else
            bone.World() = pose;
        Products::Mul(bone.World(), bone.InverseBind(), pose);
    }
}

void CBoneMixerSet::PoseAndMatrices(size_t first, size_t end, bool mixed, float dt)
{
    if (kWideProducts)
        PoseAndMatricesWide(first, end, mixed, dt);
    else
        PoseAndMatricesWith<SSE_PRODUCTS>(first, end, mixed, dt);
}

__attribute__((target("avx2"))) void CBoneMixerSet::PoseAndMatricesWide(size_t first, size_t end, bool mixed,
                                                                        float dt)
{
    PoseAndMatricesWith<AVX2_PRODUCTS>(first, end, mixed, dt);
}

void CBoneMixerSet::UpdateWithMatrices(float dt)
{
    const size_t n = slots.size();
    if (!batched)
    {
        PoseAndMatrices(0, n, false, dt);
        return;
    }
    // The plan itself first: the pass reads it to find the memory it asks for below.
    PrefetchRange(slots.data(), slots.size() * sizeof(BONE_SLOT));
    PrefetchRange(inputs.data(), inputs.size() * sizeof(MIX_INPUT));
    BATCH batch;
    for (size_t i = 0; i < n;)
    {
        // The longest run of bones from i whose inputs fit the batch; a bone with more inputs than
        // that is mixed on its own.
        size_t end = i;
        while (end < n && end - i < kBatch && slots[end].first + slots[end].count - slots[i].first <= kBatch)
            ++end;
        if (end == i)
        {
            PoseAndMatrices(i, i + 1, false, dt);
            ++i;
            continue;
        }
        batch.first_bone = i;
        batch.end_bone = end;
        batch.request_count = 0;
        for (size_t k = i; k < i + kAhead && k < end; ++k)
            PrefetchBone(*slots[k].bone);
        for (size_t k = i; k < end; ++k)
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
        PoseAndMatrices(i, end, true, dt);
        i = end;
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
    mixer.result = slots[i].result;
    return &mixer;
}
