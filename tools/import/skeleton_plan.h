// SKELETON_PLAN: which nodes of the source become the model's bones (parents first), their bind
// pose, and how the set is brought within the shader's 32 bones: bones that no vertex uses and that
// lead to no used bone are dropped first, then the leaves that carry the fewest weights are merged
// into their parents.
#pragma once

#include "tools/import/source_scene.h"

#include <map>
#include <string>
#include <vector>

struct PLAN_BONE
{
    const aiNode* node = nullptr; // not owned: the scene's
    int parent = -1;              // index into the plan's bones, -1 for a root
    DMAT world;                   // bind pose, bone to model space (axes converted, not yet scaled)
    double weight = 0.0;          // sum of the vertex weights on the bone (merged leaves included)
};

struct SKELETON_PLAN
{
    static constexpr int kMaxBones = 32; // skinning matrices the shader receives
    // A leaf is merged only while it carries at most this share of all vertex weights.
    static constexpr double kMaxMergedShare = 0.05;

    std::vector<PLAN_BONE> bones;
    int source_count = 0; // bones before dropping and merging
    int dropped = 0;      // unused bones left out
    int merged = 0;       // leaves merged into their parents

    // The bone a node belongs to: its own, the one it was merged into, or that of its nearest
    // ancestor that has one; -1 when none has.
    int BoneOfNode(const aiNode* node) const;
    // The bone named so (a node merged into a bone answers with that bone); -1 when none.
    int BoneNamed(const std::string& name) const;

    std::map<const aiNode*, int> bone_of; // lookups only: never iterated (pointer order varies)
};

// Builds the plan; false with error set when more than kMaxBones remain after dropping and merging.
bool PlanSkeleton(const SOURCE_SCENE& source, SKELETON_PLAN& plan, std::string& error);
