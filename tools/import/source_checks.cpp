// Finite-number checks over the meshes and animations of a source scene.
#include "tools/import/source_checks.h"

#include <cmath>

namespace
{
// Walks the meshes, then the animations, and stops at the first NaN or infinity, leaving a message
// that says where it was found. The two Finite overloads let one key template serve vector and
// quaternion keys alike. CheckSourceNumbers adds no file name to the message; RunRetarget puts it
// in front.
bool Finite(const aiVector3D& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const aiQuaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The type of mValue picks the Finite overload: vectors for positions and scalings, quaternions
// for rotations. A count of 0 passes without touching keys.
template <typename KEY> bool FiniteKeys(const KEY* keys, unsigned count)
{
    for (unsigned k = 0; k < count; ++k)
        if (!std::isfinite(keys[k].mTime) || !Finite(keys[k].mValue))
            return false;
    return true;
}

bool CheckMesh(const aiMesh* mesh, std::string& error)
{
    // The bracket is left open so that a message can add the bone before closing it.
    const std::string where = std::string(" (mesh ") + mesh->mName.C_Str();
    for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        if (!Finite(mesh->mVertices[v]))
        {
            error = "vertex positions that are not finite numbers" + where + ")";
            return false;
        }
    // One bad weight would spread: PlanSkeleton sums weights per bone and compares the sums.
    for (unsigned b = 0; b < mesh->mNumBones; ++b)
        for (unsigned w = 0; w < mesh->mBones[b]->mNumWeights; ++w)
            if (!std::isfinite(mesh->mBones[b]->mWeights[w].mWeight))
            {
                error = "a vertex weight that is not a finite number" + where + ", bone " +
                        mesh->mBones[b]->mName.C_Str() + ")";
                return false;
            }
    return true;
}

bool CheckAnimation(const aiAnimation* animation, std::string& error)
{
    const std::string where = std::string(" (animation ") + animation->mName.C_Str();
    // Tested before the keys, so a bad length or tick rate is reported even when keys are bad too.
    if (!std::isfinite(animation->mDuration) || !std::isfinite(animation->mTicksPerSecond))
    {
        error = "an animation length that is not a finite number" + where + ")";
        return false;
    }
    for (unsigned c = 0; c < animation->mNumChannels; ++c)
    {
        const aiNodeAnim* channel = animation->mChannels[c];
        // One test for all three tracks, so the message names the node but not which track failed.
        if (!FiniteKeys(channel->mPositionKeys, channel->mNumPositionKeys) ||
            !FiniteKeys(channel->mRotationKeys, channel->mNumRotationKeys) ||
            !FiniteKeys(channel->mScalingKeys, channel->mNumScalingKeys))
        {
            error = "an animation key that is not a finite number" + where + ", node " +
                    channel->mNodeName.C_Str() + ")";
            return false;
        }
    }
    return true;
}
} // namespace

bool CheckSourceNumbers(const SOURCE_SCENE& source, std::string& error)
{
    const aiScene* scene = source.scene;
    // A BVH's meshes are skipped: its bones come from the animation channels, not from skin
    // weights.
    for (unsigned m = 0; m < scene->mNumMeshes && !source.bvh; ++m)
        if (!CheckMesh(scene->mMeshes[m], error))
            return false;
    // Checked for every kind of source; with no animations the loop passes.
    for (unsigned a = 0; a < scene->mNumAnimations; ++a)
        if (!CheckAnimation(scene->mAnimations[a], error))
            return false;
    return true;
}
