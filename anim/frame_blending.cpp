// The blend rounds in lanes of the instruction set in use (math/lanes.h): every lane takes the
// operations of vec4::Slerp in its order, never fused, so each bone's result is the mixer's bit for
// bit.
#include "anim/frame_blending.h"

#include "anim/skeleton.h"
#include "math/batch_trig.h"
#include "math/lanes.h"

#include <algorithm>
#include <cassert>

namespace
{
const vec4 kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// Where the x, y, z, w lanes of the blends lie, and the shorter-arc values of the round.
enum : size_t
{
    kRx,
    kRy,
    kRz,
    kRw,
    kQx,
    kQy,
    kQz,
    kQw
};

template <typename L> struct QUAT_LANES
{
    typename L::F x, y, z, w;
};

// Bones g .. g + kWidth - 1 of four-float records: quad q of register r holds bone g + 4q + r (the
// pointer at(b) gives it, b past the chunk's bones included), so that Transpose4 turns the registers
// into the x, y, z and w lanes in bone order.
template <typename L, typename AT> [[gnu::always_inline]] inline QUAT_LANES<L> LoadBones(size_t g, const AT& at)
{
    typename L::F r[4];
    for (size_t k = 0; k < 4; ++k)
    {
        const float* p[L::kWidth / 4];
        for (size_t q = 0; q < L::kWidth / 4; ++q)
            p[q] = at(g + 4 * q + k);
        r[k] = L::LoadQuads(p);
    }
    L::Transpose4(r[0], r[1], r[2], r[3]);
    return {r[0], r[1], r[2], r[3]};
}

// The share s values of bones g.., a bone without share s read as the identity (its lane is kept).
struct SHARE_AT
{
    const FRAME_CHUNK& c;
    size_t s;
    const float* operator()(size_t b) const
    {
        const bool has = b < c.bone_count && static_cast<float>(s) < c.share_count[b];
        return has ? &c.value[s * c.bone_count + b].x : &kIdentity.x;
    }
};

template <typename L> [[gnu::always_inline]] inline typename L::F Dot(const QUAT_LANES<L>& a, const QUAT_LANES<L>& b)
{
    return L::Add(L::Add(L::Add(L::Mul(a.x, b.x), L::Mul(a.y, b.y)), L::Mul(a.z, b.z)), L::Mul(a.w, b.w));
}

template <typename L> [[gnu::always_inline]] inline QUAT_LANES<L> LoadLanes(const float* blend, size_t lanes, size_t first, size_t g)
{
    return {L::Load(blend + (first + 0) * lanes + g), L::Load(blend + (first + 1) * lanes + g),
            L::Load(blend + (first + 2) * lanes + g), L::Load(blend + (first + 3) * lanes + g)};
}

template <typename L>
[[gnu::always_inline]] inline void StoreLanes(float* blend, size_t lanes, size_t first, size_t g, const QUAT_LANES<L>& v)
{
    L::Store(blend + (first + 0) * lanes + g, v.x);
    L::Store(blend + (first + 1) * lanes + g, v.y);
    L::Store(blend + (first + 2) * lanes + g, v.z);
    L::Store(blend + (first + 3) * lanes + g, v.w);
}

// Round 0: result = v * e.
template <typename L> [[gnu::always_inline]] inline void FirstRound(FRAME_CHUNK& c, size_t lanes)
{
    for (size_t g = 0; g < c.bone_count; g += L::kWidth)
    {
        const QUAT_LANES<L> v = LoadBones<L>(g, SHARE_AT{c, 0});
        const typename L::F e = L::Load(c.weight + g);
        StoreLanes<L>(c.blend, lanes, kRx, g, {L::Mul(v.x, e), L::Mul(v.y, e), L::Mul(v.z, e), L::Mul(v.w, e)});
    }
}

// Round s: result = Slerp(result, v, e) for the bones with a share s; the others keep their lanes.
template <typename L> [[gnu::always_inline]] inline void LaterRound(FRAME_CHUNK& c, size_t lanes, size_t s)
{
    using F = typename L::F;
    const size_t n = c.bone_count;
    float* const cosines = c.angles;
    float* const omegas = cosines + lanes;
    float* const sines = omegas + lanes; // sin(omega), sin((1 - e) omega), sin(e omega)
    const F minus_one = L::Set1(-1.0f), one = L::Set1(1.0f);
    for (size_t g = 0; g < n; g += L::kWidth) // the shorter arc and the cosine
    {
        const QUAT_LANES<L> p = LoadLanes<L>(c.blend, lanes, kRx, g);
        const QUAT_LANES<L> q = LoadBones<L>(g, SHARE_AT{c, s});
        const QUAT_LANES<L> sum{L::Add(p.x, q.x), L::Add(p.y, q.y), L::Add(p.z, q.z), L::Add(p.w, q.w)};
        const QUAT_LANES<L> diff{L::Sub(p.x, q.x), L::Sub(p.y, q.y), L::Sub(p.z, q.z), L::Sub(p.w, q.w)};
        const typename L::M flip = L::Less(Dot<L>(sum, sum), Dot<L>(diff, diff));
        const QUAT_LANES<L> shorter{L::Select(flip, L::Mul(q.x, minus_one), q.x),
                                    L::Select(flip, L::Mul(q.y, minus_one), q.y),
                                    L::Select(flip, L::Mul(q.z, minus_one), q.z),
                                    L::Select(flip, L::Mul(q.w, minus_one), q.w)};
        StoreLanes<L>(c.blend, lanes, kQx, g, shorter);
        L::Store(cosines + g, Dot<L>(p, shorter));
    }
    AcosBatch(cosines, omegas, lanes);
    const float* const e_row = c.weight + s * n;
    for (size_t g = 0; g < n; g += L::kWidth)
    {
        const F omega = L::Load(omegas + g), e = L::Load(e_row + g);
        L::Store(sines + g, omega);
        L::Store(sines + lanes + g, L::Mul(L::Sub(one, e), omega));
        L::Store(sines + 2 * lanes + g, L::Mul(e, omega));
    }
    SinBatch(sines, sines, 3 * lanes);
    const F s_round = L::Set1(static_cast<float>(s)), near = L::Set1(1e-8f);
    for (size_t g = 0; g < n; g += L::kWidth)
    {
        const F e = L::Load(e_row + g), s0 = L::Load(sines + g);
        // 1 - cos(omega) > 1e-8: the sines; otherwise the linear weights 1 - e and e.
        const typename L::M wide = L::Greater(L::Sub(one, L::Load(cosines + g)), near);
        const F kp = L::Select(wide, L::Div(L::Load(sines + lanes + g), s0), L::Sub(one, e));
        const F kq = L::Select(wide, L::Div(L::Load(sines + 2 * lanes + g), s0), e);
        const QUAT_LANES<L> p = LoadLanes<L>(c.blend, lanes, kRx, g);
        const QUAT_LANES<L> q = LoadLanes<L>(c.blend, lanes, kQx, g);
        const typename L::M has = L::Greater(L::Load(c.share_count + g), s_round);
        StoreLanes<L>(c.blend, lanes, kRx, g,
                      {L::Select(has, L::Add(L::Mul(kp, p.x), L::Mul(kq, q.x)), p.x),
                       L::Select(has, L::Add(L::Mul(kp, p.y), L::Mul(kq, q.y)), p.y),
                       L::Select(has, L::Add(L::Mul(kp, p.z), L::Mul(kq, q.z)), p.z),
                       L::Select(has, L::Add(L::Mul(kp, p.w), L::Mul(kq, q.w)), p.w)});
    }
}

// Bones g..: blend and pose rotation (PoseRotationOfBlend in lanes) back to four-float records, the
// blends into the records at blends, the pose rotations into the chunk.
template <typename L> [[gnu::always_inline]] inline void Finish(FRAME_CHUNK& c, size_t lanes, size_t g, vec4* blends)
{
    using F = typename L::F;
    QUAT_LANES<L> r = LoadLanes<L>(c.blend, lanes, kRx, g);
    const F zero = L::Set1(0.0f), unspent = L::Load(c.unspent + g);
    const typename L::M mixed = L::Greater(L::Load(c.share_count + g), zero);
    const F w = L::Select(L::Greater(unspent, zero),
                          L::Add(r.w, L::Select(L::Less(r.w, zero), L::Sub(zero, unspent), unspent)), r.w);
    F pose[4] = {L::Select(mixed, r.x, zero), L::Select(mixed, r.y, zero), L::Select(mixed, r.z, zero),
                 L::Select(mixed, w, L::Set1(1.0f))};
    L::Transpose4(r.x, r.y, r.z, r.w);
    L::Transpose4(pose[0], pose[1], pose[2], pose[3]);
    const F blend_regs[4] = {r.x, r.y, r.z, r.w};
    for (size_t k = 0; k < 4; ++k)
    {
        float* to_blend[L::kWidth / 4];
        float* to_pose[L::kWidth / 4];
        for (size_t q = 0; q < L::kWidth / 4; ++q)
        {
            to_blend[q] = &blends[g + 4 * q + k].x;
            to_pose[q] = &c.pose_rotation[g + 4 * q + k].x;
        }
        L::StoreQuads(blend_regs[k], to_blend);
        L::StoreQuads(pose[k], to_pose);
    }
}

template <typename L> [[gnu::always_inline]] inline void BlendLanes(const BLENDING_JOB& job)
{
    FRAME_CHUNK& c = *job.chunk;
    const size_t n = c.bone_count;
    const size_t lanes = (n + L::kWidth - 1) / L::kWidth * L::kWidth;
    if (c.rounds > 0)
    {
        FirstRound<L>(c, lanes);
        for (size_t s = 1; s < c.rounds; ++s)
            LaterRound<L>(c, lanes, s);
    }
    else
        std::fill(c.blend, c.blend + 4 * lanes, 0.0f);
    // A bone mixed alone keeps the pose rotation its walk gave; the records of the lanes past the
    // last bone are written and never read.
    vec4 blends[FRAME_CHUNK::kBones + FRAME_CHUNK::kPad];
    vec4 alone[FRAME_CHUNK::kBones];
    for (size_t b = 0; b < n; ++b)
        if (job.set->bones[c.first_bone + b].alone)
            alone[b] = c.pose_rotation[b];
    for (size_t g = 0; g < n; g += L::kWidth)
        Finish<L>(c, lanes, g, blends);
    for (size_t b = 0; b < n; ++b)
    {
        const size_t i = c.first_bone + b;
        const FRAME_BONE& bone = job.set->bones[i];
        if (bone.alone)
            c.pose_rotation[b] = alone[b];
        else if (c.share_count[b] > 0.0f)
        {
            job.set->results[i] = blends[b];
            bone.bone->Rotation() = blends[b];
        }
    }
}

ANIM_LANES_DISPATCH(Blend, const BLENDING_JOB&)
} // namespace

bool BLENDING_JOB::Validate() const
{
    return set && chunk && chunk->bone_count > 0 && chunk->bone_count <= FRAME_CHUNK::kBones &&
           chunk->first_bone + chunk->bone_count <= set->bone_count;
}

void BLENDING_JOB::Run() const
{
    assert(Validate() && "blending runs on a chunk the sampling stage filled");
    Blend(*this);
}
