// CLIP_SAMPLER: one animation of the source evaluated as Assimp's keys give it (positions and scales
// lerped, rotations slerped, each held before its first and after its last key), or as a glTF's
// held or cubic-spline curve gives a node's rotation or translation where the file has one, per bone
// of the plan: its rotation relative to its bind rotation and its translation in its bind-local
// frame, in model units. The clip builder keys these; nodes without a channel keep their own
// transforms.
#pragma once

#include "tools/import/built_model.h"

#include <map>
#include <set>
#include <vector>

class CLIP_SAMPLER
{
public:
    // All of them must outlive the sampler (not owned).
    CLIP_SAMPLER(const SOURCE_SCENE& source, const SKELETON_PLAN& plan, const BUILT_MODEL& model,
                 const aiAnimation& animation);

    // The rotation q of the bone at seconds, relative to its bind rotation: bind_local * R(q).
    DQUAT Rotation(size_t bone, double seconds) const;
    // The translation p of the bone at seconds in its bind-local frame, model units:
    // bind_local * T(p) * R(q) places the bone where the source does.
    DVEC Position(size_t bone, double seconds) const;

    // Seconds, ascending, at which the keys that make the bone's rotation (its chain's rotation keys)
    // or its translation (its chain's position keys, and the rotation and scale keys of the nodes
    // above its own) change slope; empty when none of them is keyed.
    // A held curve adds the time kHoldSeconds before each of its next keys, where its value still
    // stands.
    std::vector<double> RotationTimes(size_t bone) const;
    std::vector<double> PositionTimes(size_t bone) const;
    // True where a cubic spline drives a node of the bone's chain: its tracks bend between the
    // source's key times faster than linear keys do, so they need a finer fit.
    bool FollowsSpline(size_t bone) const;

    static constexpr double kHoldSeconds = 1e-3; // a held value is keyed again this long before the next key

private:
    const aiNodeAnim* ChannelOf(const aiNode* node) const;
    // The glTF curve driving the node's rotation or translation, null for Assimp's keys.
    const SOURCE_CURVE* RotationCurveOf(const aiNode* node) const;
    const SOURCE_CURVE* TranslationCurveOf(const aiNode* node) const;
    void AddTimes(const SOURCE_CURVE& curve, std::set<double>& times) const;
    DQUAT NodeRotation(const aiNode* node, double ticks) const;
    DMAT NodeLocal(const aiNode* node, double ticks) const;
    // The runtime's world rotation of a bone's node: the axes' rotation times the node rotations
    // from the scene's root down to the node.
    DQUAT WorldRotation(const aiNode* node, double ticks) const;
    // The node's position in model space before the shift onto the ground, model units.
    DVEC WorldPosition(const aiNode* node, double ticks) const;

    const SOURCE_SCENE& source;
    const SKELETON_PLAN& plan;
    const BUILT_MODEL& model;
    double ticks_per_second = 25.0;
    std::vector<std::vector<const aiNode*>> chains; // per bone: its nodes below its parent bone's, top first
    std::map<const aiNode*, const aiNodeAnim*> channels; // lookups only: never iterated
    // Not owned (the source's): lookups only, never iterated.
    std::map<const aiNode*, const SOURCE_CURVE*> rotation_curves, translation_curves;
    // Model units added to the roots' height: the shift onto the ground, except for motion capture,
    // whose rest pose says nothing of where its floor is (a BVH's hips rest at the origin while its
    // frames hold them over the capture floor): there the clip's lowest joint is put as high over
    // the ground as the rest pose's lowest joint stands.
    double lift = 0.0;
};
