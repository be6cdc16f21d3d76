// Rotation blocks in lanes of bones, then each bone's three products in lanes of matrix columns
// (16 / kWidth registers a matrix), in the instruction set in use (math/lanes.h).
#include "anim/frame_pose.h"

#include "anim/skeleton.h"
#include "math/lanes.h"

#include <cassert>
#include <cstring>
#include <limits>

namespace
{
// The rotation columns (m0j, m1j, m2j, 0) of bones g.. from their pose rotations, a bone a lane,
// with BuildPose's operations in its order: the rotation at unit length (q * (1 / sqrt(q . q)) where
// q . q is above 0 and finite, q itself elsewhere), then mat4::SetRotation's formulas.
template <typename L> [[gnu::always_inline]] inline void RotationColumns(FRAME_CHUNK& c, size_t g)
{
    using F = typename L::F;
    F x = L::Load(c.pose_rotations[0] + g), y = L::Load(c.pose_rotations[1] + g);
    F z = L::Load(c.pose_rotations[2] + g), w = L::Load(c.pose_rotations[3] + g);
    const F zero = L::Set1(0.0f), one = L::Set1(1.0f), two = L::Set1(2.0f);
    const F d = L::Add(L::Add(L::Add(L::Mul(x, x), L::Mul(y, y)), L::Mul(z, z)), L::Mul(w, w));
    const typename L::M scale =
        L::And(L::Greater(d, zero), L::Less(d, L::Set1(std::numeric_limits<float>::infinity())));
    const F k = L::Div(one, L::Sqrt(d));
    x = L::Select(scale, L::Mul(x, k), x);
    y = L::Select(scale, L::Mul(y, k), y);
    z = L::Select(scale, L::Mul(z, k), z);
    w = L::Select(scale, L::Mul(w, k), w);
    const F x2 = L::Mul(two, x), y2 = L::Mul(two, y), z2 = L::Mul(two, z);
    const F xx = L::Mul(x2, x), yy = L::Mul(y2, y), zz = L::Mul(z2, z);
    const F xy = L::Mul(x2, y), xz = L::Mul(x2, z), xw = L::Mul(x2, w);
    const F yz = L::Mul(y2, z), yw = L::Mul(y2, w), zw = L::Mul(z2, w);
    F columns[3][4] = {{L::Sub(L::Sub(one, yy), zz), L::Add(xy, zw), L::Sub(xz, yw), zero},
                       {L::Sub(xy, zw), L::Sub(L::Sub(one, xx), zz), L::Add(yz, xw), zero},
                       {L::Add(xz, yw), L::Sub(yz, xw), L::Sub(L::Sub(one, xx), yy), zero}};
    for (size_t j = 0; j < 3; ++j)
    {
        F* m = columns[j];
        L::Transpose4(m[0], m[1], m[2], m[3]);
        for (size_t kk = 0; kk < 4; ++kk)
        {
            float* to[L::kWidth / 4];
            for (size_t q = 0; q < L::kWidth / 4; ++q)
                to[q] = c.rotation_columns + 12 * (g + 4 * q + kk) + 4 * j;
            L::StoreQuads(m[kk], to);
        }
    }
}

// out = a * b for b and out held in registers (b's columns in order, kWidth / 4 a register) and a's
// columns given as registers holding each column in every quad: mat4's operator* element by element,
// ((a0 b0j + a1 b1j) + a2 b2j) + a3 b3j.
template <typename L>
[[gnu::always_inline]] inline void Product(const typename L::F a[4], const typename L::F* b,
                                           typename L::F* out)
{
    for (int h = 0; h < 16 / L::kWidth; ++h)
    {
        const typename L::F s01 = L::Add(L::Mul(a[0], L::template SplatInQuad<0>(b[h])),
                                         L::Mul(a[1], L::template SplatInQuad<1>(b[h])));
        const typename L::F s012 = L::Add(s01, L::Mul(a[2], L::template SplatInQuad<2>(b[h])));
        out[h] = L::Add(s012, L::Mul(a[3], L::template SplatInQuad<3>(b[h])));
    }
}

// A matrix in memory as the left operand: its columns, each in every quad.
template <typename L> [[gnu::always_inline]] inline void Columns(const mat4& m, typename L::F a[4])
{
    for (int k = 0; k < 4; ++k)
        a[k] = L::Broadcast(L::LoadQ(m.m + 4 * k));
}

// Bone b's three products; world holds the world matrix of the bone before it (previous) and
// takes this bone's: a parent that is the bone just done comes from the registers, without waiting
// for the store of its world matrix.
template <typename L, int kRegs>
[[gnu::always_inline]] inline void PoseWorldSkin(const FRAME_CHUNK& c, size_t b, CBone& bone, bool animated,
                                                 const CBone* previous, typename L::F (&world)[kRegs])
{
    using F = typename L::F;
    F a[4], pose[kRegs];
    if (animated)
    {
        const float* rotation = c.rotation_columns + 12 * b;
        const vec& t = bone.Position();
        const typename L::Q m[4] = {L::LoadQ(rotation), L::LoadQ(rotation + 4), L::LoadQ(rotation + 8),
                                    L::SetQ(t.x, t.y, t.z, 1.0f)};
        F local[kRegs];
        for (int h = 0; h < kRegs; ++h)
            local[h] = L::JoinQuads(m + h * (L::kWidth / 4));
        Columns<L>(bone.BindLocal(), a);
        Product<L>(a, local, pose);
    }
    else
        for (int h = 0; h < kRegs; ++h)
            pose[h] = L::Load(bone.BindLocal().m + h * L::kWidth);
    if (const CBone* parent = bone.GetParent())
    {
        if (parent == previous)
        {
            a[0] = L::template ColumnOf<0>(world);
            a[1] = L::template ColumnOf<1>(world);
            a[2] = L::template ColumnOf<2>(world);
            a[3] = L::template ColumnOf<3>(world);
        }
        else
            Columns<L>(parent->World(), a);
        Product<L>(a, pose, world);
    }
    else
        for (int h = 0; h < kRegs; ++h)
            world[h] = pose[h];
    F inverse_bind[kRegs], skin[kRegs];
    for (int h = 0; h < kRegs; ++h)
    {
        L::Store(bone.World().m + h * L::kWidth, world[h]);
        inverse_bind[h] = L::Load(bone.InverseBind().m + h * L::kWidth);
    }
    a[0] = L::template ColumnOf<0>(world);
    a[1] = L::template ColumnOf<1>(world);
    a[2] = L::template ColumnOf<2>(world);
    a[3] = L::template ColumnOf<3>(world);
    Product<L>(a, inverse_bind, skin);
    for (int h = 0; h < kRegs; ++h)
        L::Store(bone.Pose().m + h * L::kWidth, skin[h]);
}

template <typename L> [[gnu::always_inline]] inline void PoseLanes(const POSE_JOB& job)
{
    FRAME_CHUNK& c = *job.chunk;
    const size_t n = c.bone_count;
    // The pose rotations past the last bone feed lanes that are computed and never read.
    for (size_t b = n; b < (n + L::kWidth - 1) / L::kWidth * L::kWidth; ++b)
        c.SetPoseRotation(b, vec4(0.0f, 0.0f, 0.0f, 1.0f));
    for (size_t g = 0; g < n; g += L::kWidth)
        RotationColumns<L>(c, g);
    typename L::F world[16 / L::kWidth];
    for (auto& r : world)
        r = L::Set1(0.0f); // read only after a bone has set it (previous is null before)
    const CBone* previous = nullptr;
    // A bone is animated by rotation inputs, or with translation tracks on by position inputs.
    const uint32_t* const positions = job.set->positions ? job.set->positions->count + c.first_bone : nullptr;
    for (size_t b = 0; b < n; ++b)
    {
        const FRAME_BONE& bone = job.set->bones[c.first_bone + b];
        const bool animated = bone.count > 0 || (positions && positions[b] > 0);
        PoseWorldSkin<L>(c, b, *bone.bone, animated, previous, world);
        previous = bone.bone;
    }
}

ANIM_LANES_DISPATCH(Pose, const POSE_JOB&)
} // namespace

bool POSE_JOB::Validate() const
{
    return ChunkFits(set, chunk);
}

void POSE_JOB::Run() const
{
    assert(Validate() && "the pose stage runs on a chunk the blending stage filled");
    Pose(*this);
}
