// Bone records, the bind pass, the per-frame matrix pass and the debug view of a skeleton.
#include "anim/skeleton.h"

#include "anim/pose_math.h"

#include "core/log.h"
#include "core/mem_file.h"
#include "core/debug_draw_interface.h"

#include <algorithm>
#include <cstdint>

// Builds a bind pose from bone records once, then turns each frame's local poses into skinning
// matrices. Load links every bone to an earlier one, computes its world matrix and points it at
// bind matrices held in a shared block. Each frame runs in a fixed order: ResetPose, the writers
// of poses, UpdateMatrices, then CopySkinningMatrices into the global array. A bone's pose changes
// meaning on the way: it is a local transform until UpdateMatrices replaces it with the skinning
// matrix.
mat4 skinning_matrices[kMaxSkinningMatrices];
int skinning_count = 0;

namespace
{
// A bone name is kept in at most this many bytes including its terminator.
constexpr size_t kBoneNameSize = 64;
// The shortest record: one NUL byte for the name, the parent index and six floats.
constexpr size_t kMinBoneRecordSize = 1 + 4 + 6 * 4;
} // namespace

const BIND_MATRICES CBone::kIdentityBind{};

CBone::~CBone()
{
    // Frees the bone's own copy if OwnBind made one; a shared block entry is only let go.
    ShareBind(nullptr);
}

void CBone::ShareBind(const BIND_MATRICES* shared)
{
    if (owns_bind)
        delete bind;
    bind = shared;
    owns_bind = false;
}

BIND_MATRICES& CBone::OwnBind()
{
    if (!owns_bind)
    {
        // The copy is made from the current matrices before the pointer changes, so setting one of
        // the two leaves the other at its shared or identity value.
        bind = new BIND_MATRICES(Bind());
        owns_bind = true;
    }
    return *const_cast<BIND_MATRICES*>(bind); // allocated above as non-const
}

void CBone::RebuildPose()
{
    BuildPose(BindLocal(), rotation, position, pose);
}

bool CSkeleton::Load(CMemFile& f, unsigned count)
{
    CLog& log = CLog::Instance();
    log.Info("Loading skeleton from file : %d bones", static_cast<int>(count));
    ++revision;

    // A count larger than the bytes could hold allocates only what the bytes allow.
    const size_t first = bones.size();
    const size_t room = std::min<size_t>(count, f.Remaining() / kMinBoneRecordSize);
    std::vector<int32_t> parents_id;
    parents_id.reserve(room);
    CBindBlock binds;
    binds.reserve(room);
    bones.reserve(first + room);
    CBone* block = nullptr;
    if (room > 0)
    {
        storage.push_back(std::make_unique<CBone[]>(room));
        block = storage.back().get();
    }

    bool complete = true;
    for (unsigned i = 0; i < count; ++i)
    {
        char tmp_name[kBoneNameSize];
        int32_t parent_id = -1;
        float p[3] = {0, 0, 0};
        float r[3] = {0, 0, 0};
        if (i >= room || !f.ReadStringInto(tmp_name, kBoneNameSize) || f.Read(&parent_id, 1) != 1 ||
            f.Read(p, 3) != 3 || f.Read(r, 3) != 3)
        {
            log.Error("Skeleton data end inside bone record %u of %u; the %u complete bones are kept.", i + 1,
                      count, i);
            complete = false;
            break;
        }
        const vec4 q = QuatFromXYZ(r[0], r[1], r[2]);

        CBone* bone = &block[i];
        binds.emplace_back();
        binds.back().bind_local.SetRotation(q);
        binds.back().bind_local.SetTranslation(p[0], p[1], p[2]);
        bone->SetName(tmp_name);
        bones.push_back(bone);
        parents_id.push_back(parent_id);
        log.Info("Bone %s added.", tmp_name);
    }

    // Bind pass: parents precede their children, so a parent's world is ready when its child needs it.
    for (size_t j = 0; j < parents_id.size(); ++j)
    {
        CBone* bone = bones[first + j];
        int32_t pid = parents_id[j];
        if (pid != -1 && (pid < 0 || static_cast<size_t>(pid) >= j))
        {
            log.Error("Bone %s names parent %d, which is not an earlier bone; it is made a root.",
                      bone->Name().c_str(), static_cast<int>(pid));
            pid = -1;
        }
        BIND_MATRICES& bind = binds[j];
        if (pid == -1)
        {
            bone->World() = bind.bind_local;
            bind.inverse_bind = bind.bind_local.Inverse();
        }
        else
        {
            CBone* parent = bones[first + static_cast<size_t>(pid)];
            bone->SetParent(parent);
            bone->World() = parent->World() * bind.bind_local;
            bind.inverse_bind = bone->World().Inverse();
        }
        // Animated rotations are changes from the bind pose: the identity reproduces it.
        bone->Rotation() = vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // Every character made from the same records points at one copy of the matrices.
    if (!binds.empty())
    {
        bind_blocks.push_back(CBindPoseTable::Instance().Share(std::move(binds)));
        const CBindBlock& shared = *bind_blocks.back();
        for (size_t j = 0; j < shared.size(); ++j)
            bones[first + j]->ShareBind(&shared[j]);
    }
    return complete;
}

CBone* CSkeleton::GetBone(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= bones.size())
        return nullptr;
    return bones[static_cast<size_t>(index)];
}

int CSkeleton::GetBoneIndex(const CBone* bone) const
{
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i] == bone)
            return static_cast<int>(i);
    return -1;
}

CBone* CSkeleton::FindBone(const CBone* bone) const
{
    const int i = GetBoneIndex(bone);
    return i < 0 ? nullptr : bones[static_cast<size_t>(i)];
}

void CSkeleton::RemoveBone(CBone* bone)
{
    const auto it = std::find(bones.begin(), bones.end(), bone);
    if (it != bones.end())
    {
        // Later bones move down one index, and so do their skinning matrices. UpdateMatrices no
        // longer visits the removed bone, so its children keep following its last world matrix.
        bones.erase(it);
        ++revision;
    }
}

void CSkeleton::ResetPose()
{
    for (CBone* bone : bones)
        bone->Pose() = bone->BindLocal();
}

void CSkeleton::UpdateMatrices()
{
    for (CBone* bone : bones)
    {
        const CBone* parent = bone->GetParent();
        if (parent)
            bone->World() = parent->World() * bone->Pose();
        else
            bone->World() = bone->Pose();
        bone->Pose() = bone->World() * bone->InverseBind();
    }
}

mat4* CSkeleton::CopySkinningMatrices() const
{
    // A skeleton of 40 bones yields 32 matrices.
    skinning_count = static_cast<int>(std::min<size_t>(bones.size(), kMaxSkinningMatrices));
    for (int i = 0; i < skinning_count; ++i)
        skinning_matrices[i] = bones[static_cast<size_t>(i)]->Pose();
    return skinning_matrices;
}

void CSkeleton::DebugDraw() const
{
    IXQADebugDraw* draw = g_pDebugDraw;
    if (!draw || bones.empty())
        return;
    for (const CBone* bone : bones)
    {
        const CBone* parent = bone->GetParent();
        if (parent)
            draw->SetColor(1.0f, 0.0f, 0.0f);
        else
            draw->SetColor(0.0f, 1.0f, 0.0f);
        // Elements 12 to 14 are the translation, which is the joint's place in model space. The
        // world matrix is used because the pose no longer holds a plain transform after
        // UpdateMatrices.
        const mat4& w = bone->World();
        draw->DrawPoint(w[12], w[13], w[14], 10.0f);
        draw->SetColor(1.0f, 1.0f, 0.0f);
        if (parent)
        {
            const mat4& pw = parent->World();
            draw->DrawLine(w[12], w[13], w[14], pw[12], pw[13], pw[14], 1.0f);
        }
    }
}

void CSkeleton::Release()
{
    CLog::Instance().Info("Skeleton release");
    // The count goes on rather than restarting, so a reload with the same number of bones still
    // shows as a change.
    ++revision;
    bones.clear();
    storage.clear();
    bind_blocks.clear(); // after the bones that point into them
}

std::vector<float> CSkeleton::BranchMask(const std::string& bone_name, float weight) const
{
    const auto top = std::find_if(bones.begin(), bones.end(), [&](const CBone* b) { return b->Name() == bone_name; });
    if (top == bones.end())
        return {};
    std::vector<float> mask(bones.size(), 0.0f);
    for (size_t i = 0; i < bones.size(); ++i)
    {
        // at most one step a bone: a parent chain made into a loop by hand still ends
        size_t steps = 0;
        for (const CBone* b = bones[i]; b && steps <= bones.size(); b = b->GetParent(), ++steps)
            if (b == *top)
            {
                mask[i] = weight;
                break;
            }
    }
    return mask;
}
