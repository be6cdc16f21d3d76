// The rest poses of a retargeting's two skeletons and the constant turns that line the target's limbs
// up with the source's at rest, so that a change from rest does not carry the difference between the
// two rest poses over (legs splayed at rest in one, straight in the other). Used by the retargeting.
#pragma once

#include "tools/import/clip_build.h"
#include "tools/import/target_skeleton.h"

#include <vector>

// A skeleton at rest, model space, model units.
struct REST_POSE
{
    std::vector<int> parents;    // per bone: an earlier bone, -1 for a root
    std::vector<DQUAT> rotation; // per bone: its world rotation
    std::vector<DVEC> position;  // per bone: where it stands
};

// Rotations composed parent first, as the runtime composes bind_local * R(q) down the chain.
std::vector<DQUAT> ComposeDown(const std::vector<int>& parents, const std::vector<DQUAT>& local);
// Where the bones stand, parent first: each bone's translation (in its parent's frame) turned by
// the parent's world rotation and added to the parent's place; a root stands at its translation.
std::vector<DVEC> PlacesDown(const std::vector<int>& parents, const std::vector<DQUAT>& world,
                             const std::vector<DVEC>& translation);

// The source's bind pose as the importer writes it; the target's as its model file holds it.
REST_POSE SourceRest(const SKELETON_PLAN& plan, const BUILT_MODEL& model);
REST_POSE TargetRest(const TARGET_SKELETON& target);

// Per target bone the child whose rest direction from the bone is its limb's direction, -1 for none:
// the nearest paired bone below it whose source bone lies below its source bone, both a distance away
// from their bones (a paired child at the bone's own place is looked past). Only a bone with exactly
// one such child has a limb: a branching bone (pelvis, chest) is a body, whose directions to
// its children say where each rig puts its joints rather than how it stands.
std::vector<int> LimbChildren(const REST_POSE& source, const REST_POSE& target,
                              const std::vector<int>& match);

// Per target bone the world-space turn, shortest arc, that takes its limb's rest direction onto its
// source limb's (identity for a bone without a limb): applied before the source's change from rest,
// the target's limb then points where the source's points in every frame.
std::vector<DQUAT> RestAlignment(const REST_POSE& source, const REST_POSE& target,
                                 const std::vector<int>& match, const std::vector<int>& limbChildren);
