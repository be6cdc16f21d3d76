// The blend layer by layer in lanes of the instruction set in use (math/lanes.h): every lane takes
// the operations of vec4::Slerp in its order, never fused, so each bone's result is the mixer's bit
// for bit.
#include "anim/frame_blending.h"

#include "anim/skeleton.h"
#include "math/batch_trig.h"
#include "math/lanes.h"

#include <algorithm>
#include <cassert>

namespace
{
// Where the lanes of the blend lie in FRAME_CHUNK::blend, a row of stride floats each: the blends'
// x, y, z, w, the layer's rotations on the shorter arc, and 1 where a bone has had a contribution.
enum : size_t
{
    kRx,
    kQx = 4,
    kMixed = 8
};

template <typename L> struct QUAT_LANES
{
    typename L::F x, y, z, w;
};

template <typename L>
[[gnu::always_inline]] inline QUAT_LANES<L> LoadRows(const float* blend, size_t stride, size_t row, size_t g)
{
    return {L::Load(blend + (row + 0) * stride + g), L::Load(blend + (row + 1) * stride + g),
            L::Load(blend + (row + 2) * stride + g), L::Load(blend + (row + 3) * stride + g)};
}

template <typename L>
[[gnu::always_inline]] inline void StoreRows(float* blend, size_t stride, size_t row, size_t g,
                                             const QUAT_LANES<L>& v)
{
    L::Store(blend + (row + 0) * stride + g, v.x);
    L::Store(blend + (row + 1) * stride + g, v.y);
    L::Store(blend + (row + 2) * stride + g, v.z);
    L::Store(blend + (row + 3) * stride + g, v.w);
}

template <typename L>
[[gnu::always_inline]] inline typename L::F Dot(const QUAT_LANES<L>& a, const QUAT_LANES<L>& b)
{
    return L::Add(L::Add(L::Add(L::Mul(a.x, b.x), L::Mul(a.y, b.y)), L::Mul(a.z, b.z)), L::Mul(a.w, b.w));
}

// Lanes g.. of layer j: which bones' input j contributes, and their values (the identity where it
// does not: the lane is kept).
template <typename L> struct LAYER_LANES
{
    typename L::M contributes;
    QUAT_LANES<L> v;
};

template <typename L>
[[gnu::always_inline]] inline LAYER_LANES<L> LoadLayer(const FRAME_CHUNK& c, size_t j, size_t g)
{
    const size_t slot = j * c.stride + g;
    const uint32_t bits = (c.contributes[slot / 16] >> (slot % 16)) & ((1u << L::kWidth) - 1u);
    const typename L::M contributes = L::FromBits(bits);
    const typename L::F one = L::Set1(1.0f), zero = L::Set1(0.0f);
    return {contributes,
            {L::Select(contributes, L::Load(c.values[0] + slot), zero),
             L::Select(contributes, L::Load(c.values[1] + slot), zero),
             L::Select(contributes, L::Load(c.values[2] + slot), zero),
             L::Select(contributes, L::Load(c.values[3] + slot), one)}};
}

// Layer j: a bone's first contribution sets its blend to v * e; a later one blends by
// Slerp(result, v, e); a bone without a contribution at j keeps its blend.
template <typename L> [[gnu::always_inline]] inline void Layer(FRAME_CHUNK& c, size_t j)
{
    using F = typename L::F;
    const size_t stride = c.stride;
    float* const cosines = c.angles;
    float* const omegas = cosines + stride;
    float* const sines = omegas + stride; // sin(omega), sin((1 - e) omega), sin(e omega)
    const float* const e_row = c.weight + j * stride;
    const F zero = L::Set1(0.0f), one = L::Set1(1.0f), minus_one = L::Set1(-1.0f), near = L::Set1(1e-8f);
    for (size_t g = 0; g < stride; g += L::kWidth) // the shorter arc and the cosine
    {
        const QUAT_LANES<L> p = LoadRows<L>(c.blend, stride, kRx, g);
        const QUAT_LANES<L> q = LoadLayer<L>(c, j, g).v;
        const QUAT_LANES<L> sum{L::Add(p.x, q.x), L::Add(p.y, q.y), L::Add(p.z, q.z), L::Add(p.w, q.w)};
        const QUAT_LANES<L> diff{L::Sub(p.x, q.x), L::Sub(p.y, q.y), L::Sub(p.z, q.z), L::Sub(p.w, q.w)};
        const typename L::M flip = L::Less(Dot<L>(sum, sum), Dot<L>(diff, diff));
        const QUAT_LANES<L> shorter{
            L::Select(flip, L::Mul(q.x, minus_one), q.x), L::Select(flip, L::Mul(q.y, minus_one), q.y),
            L::Select(flip, L::Mul(q.z, minus_one), q.z), L::Select(flip, L::Mul(q.w, minus_one), q.w)};
        StoreRows<L>(c.blend, stride, kQx, g, shorter);
        L::Store(cosines + g, Dot<L>(p, shorter));
    }
    AcosBatch(cosines, omegas, stride);
    for (size_t g = 0; g < stride; g += L::kWidth)
    {
        const F omega = L::Load(omegas + g), e = L::Load(e_row + g);
        L::Store(sines + g, omega);
        L::Store(sines + stride + g, L::Mul(L::Sub(one, e), omega));
        L::Store(sines + 2 * stride + g, L::Mul(e, omega));
    }
    SinBatch(sines, sines, 3 * stride);
    for (size_t g = 0; g < stride; g += L::kWidth)
    {
        const F e = L::Load(e_row + g), s0 = L::Load(sines + g);
        // 1 - cos(omega) > 1e-8: the sines; otherwise the linear weights 1 - e and e.
        const typename L::M wide = L::Greater(L::Sub(one, L::Load(cosines + g)), near);
        const F kp = L::Select(wide, L::Div(L::Load(sines + stride + g), s0), L::Sub(one, e));
        const F kq = L::Select(wide, L::Div(L::Load(sines + 2 * stride + g), s0), e);
        const QUAT_LANES<L> p = LoadRows<L>(c.blend, stride, kRx, g);
        const QUAT_LANES<L> q = LoadRows<L>(c.blend, stride, kQx, g);
        const LAYER_LANES<L> layer = LoadLayer<L>(c, j, g);
        const F mixed = L::Load(c.blend + kMixed * stride + g);
        const typename L::M later = L::And(layer.contributes, L::Greater(mixed, zero));
        const typename L::M first = L::AndNot(L::Greater(mixed, zero), layer.contributes);
        StoreRows<L>(c.blend, stride, kRx, g,
                     {L::Select(later, L::Add(L::Mul(kp, p.x), L::Mul(kq, q.x)),
                                L::Select(first, L::Mul(layer.v.x, e), p.x)),
                      L::Select(later, L::Add(L::Mul(kp, p.y), L::Mul(kq, q.y)),
                                L::Select(first, L::Mul(layer.v.y, e), p.y)),
                      L::Select(later, L::Add(L::Mul(kp, p.z), L::Mul(kq, q.z)),
                                L::Select(first, L::Mul(layer.v.z, e), p.z)),
                      L::Select(later, L::Add(L::Mul(kp, p.w), L::Mul(kq, q.w)),
                                L::Select(first, L::Mul(layer.v.w, e), p.w))});
        L::Store(c.blend + kMixed * stride + g, L::Select(layer.contributes, one, mixed));
    }
}

// The first layer: no bone has a blend yet, so a contribution sets it to v * e.
template <typename L> [[gnu::always_inline]] inline void FirstLayer(FRAME_CHUNK& c)
{
    using F = typename L::F;
    const size_t stride = c.stride;
    const F zero = L::Set1(0.0f), one = L::Set1(1.0f);
    for (size_t g = 0; g < stride; g += L::kWidth)
    {
        const LAYER_LANES<L> layer = LoadLayer<L>(c, 0, g);
        const F e = L::Load(c.weight + g);
        StoreRows<L>(c.blend, stride, kRx, g,
                     {L::Select(layer.contributes, L::Mul(layer.v.x, e), zero),
                      L::Select(layer.contributes, L::Mul(layer.v.y, e), zero),
                      L::Select(layer.contributes, L::Mul(layer.v.z, e), zero),
                      L::Select(layer.contributes, L::Mul(layer.v.w, e), zero)});
        L::Store(c.blend + kMixed * stride + g, L::Select(layer.contributes, one, zero));
    }
}

// Bones g..: the blends of the mixed bones into their mixers' results and their bones' rotations
// (the other lanes write into sink), and the pose rotations (PoseRotationOfBlend in lanes) into the
// chunk's rows.
template <typename L>
[[gnu::always_inline]] inline void Finish(const BLENDING_JOB& job, size_t g, float* sink)
{
    using F = typename L::F;
    FRAME_CHUNK& c = *job.chunk;
    const QUAT_LANES<L> r = LoadRows<L>(c.blend, c.stride, kRx, g);
    const F zero = L::Set1(0.0f), unspent = L::Load(c.unspent + g);
    const typename L::M mixed = L::Greater(L::Load(c.contributions + g), zero);
    const F w = L::Select(L::Greater(unspent, zero),
                          L::Add(r.w, L::Select(L::Less(r.w, zero), L::Sub(zero, unspent), unspent)), r.w);
    const uint32_t mixed_bits = L::Bits(mixed);
    float* to_result[L::kWidth];
    float* to_rotation[L::kWidth];
    for (int l = 0; l < L::kWidth; ++l)
    {
        const size_t b = g + static_cast<size_t>(l);
        const bool store = mixed_bits >> l & 1u; // a mixed bone lies in the chunk
        to_result[l] = store ? reinterpret_cast<float*>(&job.set->results[c.first_bone + b]) : sink;
        to_rotation[l] =
            store ? reinterpret_cast<float*>(&job.set->bones[c.first_bone + b].bone->Rotation()) : sink;
    }
    StoreTransposed<L>(r.x, r.y, r.z, r.w, to_result);
    StoreTransposed<L>(r.x, r.y, r.z, r.w, to_rotation);
    L::Store(c.pose_rotations[0] + g, L::Select(mixed, r.x, zero));
    L::Store(c.pose_rotations[1] + g, L::Select(mixed, r.y, zero));
    L::Store(c.pose_rotations[2] + g, L::Select(mixed, r.z, zero));
    L::Store(c.pose_rotations[3] + g, L::Select(mixed, w, L::Set1(1.0f)));
}

// The quaternion products a * b of lanes, in QuatProduct's order of operations.
template <typename L>
[[gnu::always_inline]] inline QUAT_LANES<L> Product(const QUAT_LANES<L>& a, const QUAT_LANES<L>& b)
{
    return {L::Sub(L::Add(L::Add(L::Mul(a.w, b.x), L::Mul(a.x, b.w)), L::Mul(a.y, b.z)), L::Mul(a.z, b.y)),
            L::Add(L::Add(L::Sub(L::Mul(a.w, b.y), L::Mul(a.x, b.z)), L::Mul(a.y, b.w)), L::Mul(a.z, b.x)),
            L::Add(L::Sub(L::Add(L::Mul(a.w, b.z), L::Mul(a.x, b.y)), L::Mul(a.y, b.x)), L::Mul(a.z, b.w)),
            L::Sub(L::Sub(L::Sub(L::Mul(a.w, b.w), L::Mul(a.x, b.x)), L::Mul(a.y, b.y)), L::Mul(a.z, b.z))};
}

// The additive inputs at position j on the pose rotations (AdditiveLayer in lanes): each
// contributing one's difference from its reference on the identity's side, blended from the
// identity by its e, after the pose rotation; the other lanes keep theirs.
template <typename L> [[gnu::always_inline]] inline void AdditiveRow(FRAME_CHUNK& c, size_t j)
{
    using F = typename L::F;
    const size_t stride = c.stride;
    const F zero = L::Set1(0.0f), one = L::Set1(1.0f), minus_one = L::Set1(-1.0f);
    for (size_t g = 0; g < stride; g += L::kWidth)
    {
        const size_t slot = j * stride + g;
        const typename L::M add =
            L::FromBits((c.additive_contributes[slot / 16] >> (slot % 16)) & ((1u << L::kWidth) - 1u));
        const QUAT_LANES<L> conjugate{L::Mul(L::Load(c.references[0] + slot), minus_one),
                                      L::Mul(L::Load(c.references[1] + slot), minus_one),
                                      L::Mul(L::Load(c.references[2] + slot), minus_one),
                                      L::Load(c.references[3] + slot)};
        const QUAT_LANES<L> value{L::Load(c.values[0] + slot), L::Load(c.values[1] + slot),
                                  L::Load(c.values[2] + slot), L::Load(c.values[3] + slot)};
        const QUAT_LANES<L> d = Product<L>(conjugate, value);
        const typename L::M flip = L::Less(d.w, zero);
        const F e = L::Load(c.weight + slot);
        const F ex = L::Mul(L::Select(flip, L::Mul(d.x, minus_one), d.x), e);
        const F ey = L::Mul(L::Select(flip, L::Mul(d.y, minus_one), d.y), e);
        const F ez = L::Mul(L::Select(flip, L::Mul(d.z, minus_one), d.z), e);
        const F ew = L::Add(L::Sub(one, e), L::Mul(L::Select(flip, L::Mul(d.w, minus_one), d.w), e));
        const QUAT_LANES<L> pose{L::Load(c.pose_rotations[0] + g), L::Load(c.pose_rotations[1] + g),
                                 L::Load(c.pose_rotations[2] + g), L::Load(c.pose_rotations[3] + g)};
        const QUAT_LANES<L> layered = Product<L>(pose, {ex, ey, ez, ew});
        L::Store(c.pose_rotations[0] + g, L::Select(add, layered.x, pose.x));
        L::Store(c.pose_rotations[1] + g, L::Select(add, layered.y, pose.y));
        L::Store(c.pose_rotations[2] + g, L::Select(add, layered.z, pose.z));
        L::Store(c.pose_rotations[3] + g, L::Select(add, layered.w, pose.w));
    }
}

// The additive layers, position by position (priority order), where some input of the row adds.
template <typename L> [[gnu::always_inline]] inline void AdditiveLayers(FRAME_CHUNK& c)
{
    const size_t words = c.stride / 16;
    for (size_t j = 0; j < c.positions; ++j)
        if (std::any_of(c.additive_contributes + j * words, c.additive_contributes + (j + 1) * words,
                        [](uint16_t bits) { return bits != 0; }))
            AdditiveRow<L>(c, j);
}

template <typename L> [[gnu::always_inline]] inline void BlendLanes(const BLENDING_JOB& job)
{
    FRAME_CHUNK& c = *job.chunk;
    const size_t n = c.bone_count;
    if (c.positions > 0)
    {
        FirstLayer<L>(c);
        // A row where no input contributes changes no blend (the additive inputs' rows, those of
        // a masked channel): its slerps are left out.
        const size_t words = c.stride / 16;
        for (size_t j = 1; j < c.positions; ++j)
            if (std::any_of(c.contributes + j * words, c.contributes + (j + 1) * words,
                            [](uint16_t bits) { return bits != 0; }))
                Layer<L>(c, j);
    }
    else
        std::fill(c.blend, c.blend + 4 * c.stride, 0.0f);
    // A bone mixed alone keeps the pose rotation its walk gave (it has no contributions here).
    vec4 alone[FRAME_CHUNK::kBones];
    for (size_t b = 0; b < n; ++b)
        if (job.set->bones[c.first_bone + b].alone)
            alone[b] = c.PoseRotation(b);
    float sink[4];
    for (size_t g = 0; g < c.stride; g += L::kWidth)
        Finish<L>(job, g, sink);
    if (c.additive)
        AdditiveLayers<L>(c);
    for (size_t b = 0; b < n; ++b)
        if (job.set->bones[c.first_bone + b].alone)
            c.SetPoseRotation(b, alone[b]);
}

ANIM_LANES_DISPATCH(Blend, const BLENDING_JOB&)
} // namespace

bool BLENDING_JOB::Validate() const
{
    return ChunkFits(set, chunk);
}

void BLENDING_JOB::Run() const
{
    assert(Validate() && "blending runs on a chunk the sampling stage filled");
    Blend(*this);
}
