// CBone and CSkeleton: the bone hierarchy of a skinned model, its bind pose and the per-frame pass
// that turns animated local poses into skinning matrices. Owned by CAnimatedSkeleton; the clips and
// mixers write the bones' rotation, position and pose; no GL calls here.
#pragma once

#include "anim/bind_pose.h"
#include "anim/shared_name.h"
#include "math/mat4.h"
#include "math/vec.h"
#include "math/vec4.h"

#include <memory>
#include <string>
#include <vector>

class CMemFile;

// The skinned-mesh shader's "bones" uniform holds this many matrices; later bones do not reach it.
constexpr int kMaxSkinningMatrices = 32;

// Shared by every skeleton: filled by CAnimatedSkeleton::GetSkinningMatrices just before that
// skeleton's mesh is drawn and overwritten by the next one. Matrix i belongs to bone i.
extern mat4 skinning_matrices[kMaxSkinningMatrices];
extern int skinning_count; // matrices valid in skinning_matrices, 0 to kMaxSkinningMatrices

class CBone
{
public:
    CBone() = default;
    ~CBone();

    CBone(const CBone&) = delete; // may own its bind matrices
    CBone& operator=(const CBone&) = delete;

    void SetName(const std::string& n) { name = CSharedName(n); }
    std::string GetName() const { return name.Get(); }
    const std::string& Name() const { return name.Get(); } // no copy, for log lines and track names
    void SetParent(CBone* p) { parent = p; }
    CBone* GetParent() const { return parent; }

    // Inverse of the bind-pose world matrix (model space to bone space); identity until loaded.
    const mat4& InverseBind() const { return Bind().inverse_bind; }
    // Bind pose relative to the parent; identity until loaded.
    const mat4& BindLocal() const { return Bind().bind_local; }
    // The bind matrices are read-only: a loaded skeleton shares them with every skeleton loaded
    // from the same bone records. These give this bone copies of its own first.
    void SetInverseBind(const mat4& m) { OwnBind().inverse_bind = m; }
    void SetBindLocal(const mat4& m) { OwnBind().bind_local = m; }
    // Points the bone at shared bind matrices (the skeleton's loader; they must outlive the bone's
    // use of them); a copy of its own is dropped.
    void ShareBind(const BIND_MATRICES* shared);
    // Bone space to model space: bind pose after loading, current pose after UpdateMatrices.
    mat4& World() { return world; }
    const mat4& World() const { return world; }
    // Before UpdateMatrices the animated transform relative to the parent; after it the skinning
    // matrix world * inverse_bind.
    mat4& Pose() { return pose; }
    const mat4& Pose() const { return pose; }
    // Animated rotation and translation inside the bind-local frame; the tracks and mixers write them.
    vec4& Rotation() { return rotation; }
    const vec4& Rotation() const { return rotation; }
    vec& Position() { return position; }
    const vec& Position() const { return position; }

    // pose := bind_local * T(position) * R(rotation / |rotation|): the animated local transform. The
    // rotation is used at unit length (a zero rotation as it is); the stored rotation is unchanged.
    void RebuildPose();

private:
    const BIND_MATRICES& Bind() const { return bind ? *bind : kIdentityBind; }
    BIND_MATRICES& OwnBind();

    static const BIND_MATRICES kIdentityBind;

    CSharedName name{std::string("def")}; // bones of every copy of a model share their names
    CBone* parent = nullptr;              // not owned: an earlier bone of the same skeleton, null for a root
    // Shared (not owned) block entry, or this bone's own copy when owns_bind; null: identity.
    const BIND_MATRICES* bind = nullptr;
    mat4 world;
    mat4 pose;
    vec4 rotation; // (0, 0, 0, 0) until loaded
    vec position;
    bool owns_bind = false;
};

class CSkeleton
{
public:
    CSkeleton() = default;
    ~CSkeleton() { Release(); }

    CSkeleton(const CSkeleton&) = delete; // owns its bones
    CSkeleton& operator=(const CSkeleton&) = delete;

    // Reads count bone records from f's cursor and builds the bind pose. False, with an error line,
    // when the data end inside a record: the complete records read before it are kept.
    bool Load(CMemFile& f, unsigned count);

    // Null when index is outside [0, GetBoneCount()).
    CBone* GetBone(int index) const;
    // Position of the bone in the list, -1 when it is not one of this skeleton's bones.
    int GetBoneIndex(const CBone* bone) const;
    // The same pointer when it is in the list, else null.
    CBone* FindBone(const CBone* bone) const;
    // Takes the pointer out of the list. The bone itself stays allocated (and owned by the skeleton)
    // until Release, so bones that name it as parent, and callers that hold it, stay valid.
    void RemoveBone(CBone* bone);
    unsigned GetBoneCount() const { return static_cast<unsigned>(bones.size()); }
    // Changes whenever the bone list does (Load, RemoveBone, Release).
    unsigned GetRevision() const { return revision; }
    // A per-bone mask (a channel's weight on each bone, CAnimatedSkeleton::SetChannelMask): weight
    // for the first bone named bone_name and every bone below it, 0 for the others, in list order.
    // Empty when no bone has that name.
    std::vector<float> BranchMask(const std::string& bone_name, float weight = 1.0f) const;
    // Where the bone list lies (null when empty): for an owner that asks for a frame's memory ahead.
    const CBone* const* BoneList() const { return bones.data(); }

    // Every bone's pose := bind_local. Once per frame, before the clips and mixers write poses.
    void ResetPose();
    // world := parent world * pose (pose alone for a root), then pose := world * inverse_bind, in list
    // order (parents first). Once per frame, after the clips and mixers.
    void UpdateMatrices();
    // Copies the first kMaxSkinningMatrices skinning matrices into skinning_matrices, sets
    // skinning_count and returns the array.
    mat4* CopySkinningMatrices() const;
    // Joints as points (green root, red child, size 10) and bones as yellow lines of width 1 through
    // g_pDebugDraw, in model space; nothing when it is null or there are no bones.
    void DebugDraw() const;
    // Logs "Skeleton release", deletes every bone and empties the list. The destructor calls it.
    void Release();

private:
    std::vector<CBone*> bones; // not owned (storage owns them): in file order, parents first
    // owned: the bones of each Load in one array, so the per-frame passes walk contiguous memory
    std::vector<std::unique_ptr<CBone[]>> storage;
    // shared: the bind matrices of each Load's bones, held with every skeleton loaded alike
    std::vector<std::shared_ptr<const CBindBlock>> bind_blocks;
    unsigned revision = 0;
};
