// The bone set: nodes that skin vertices (or carry motion-capture channels) and the nodes between
// them, in the node tree's order; bind poses from the meshes' offset matrices; the reduction to 32.
#include "tools/import/skeleton_plan.h"

#include <algorithm>

namespace
{
// Collects facts about nodes in a table keyed by node, then flattens the marked ones into a list
// of bones with parents before children. PlanSkeleton fills the table from skin weights or, for a
// BVH, from animation channels, closes gaps, and calls Order on the root. If the list is too long,
// it drops and merges bones through Compact. Compact renumbers bone_of along with the bones, so a
// node can still be traced to the bone that took it over.
struct NODE_INFO
{
    bool bone = false;
    // Stays false for bones known only from a channel or from closing a gap; Order then uses the
    // node's own transform.
    bool hasBind = false;
    DMAT world;
    // Summed over all meshes that name the bone; decides later what is dropped or merged.
    double weight = 0.0;
};

using NODE_TABLE = std::map<const aiNode*, NODE_INFO>;

void CollectSkinBones(const SOURCE_SCENE& source, NODE_TABLE& table)
{
    const aiScene* scene = source.scene;
    // Every mesh's node, to place the mesh (and so the offsets) in the model.
    std::map<unsigned, const aiNode*> meshNode;
    std::vector<const aiNode*> stack{scene->mRootNode};
    while (!stack.empty())
    {
        const aiNode* n = stack.back();
        stack.pop_back();
        // emplace keeps the first entry, so a mesh used by several nodes is placed by the first
        // one visited.
        for (unsigned i = 0; i < n->mNumMeshes; ++i)
            meshNode.emplace(n->mMeshes[i], n);
        for (unsigned c = 0; c < n->mNumChildren; ++c)
            stack.push_back(n->mChildren[c]);
    }
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    {
        const aiMesh* mesh = scene->mMeshes[m];
        const auto at = meshNode.find(m);
        // A mesh that no node refers to is placed at the model's origin.
        const DMAT meshWorld = source.axes * (at != meshNode.end() ? NodeGlobal(at->second) : DMAT());
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
        {
            const aiBone* bone = mesh->mBones[b];
            const aiNode* node = FindJointNode(*scene, bone->mName.C_Str());
            if (!node)
                continue;
            NODE_INFO& info = table[node];
            info.bone = true;
            // The first mesh that names a bone sets its bind pose; later meshes only add weight.
            if (!info.hasBind)
            {
                // The offset matrix leads from mesh to bone space, so its inverse places the bone
                // in the mesh, and meshWorld places that in the model. With plain shifts: offset
                // -5 and mesh at 2 put the bone at 5 + 2 = 7.
                info.world = meshWorld * ToDouble(bone->mOffsetMatrix).Inverse();
                info.hasBind = true;
            }
            for (unsigned w = 0; w < bone->mNumWeights; ++w)
                info.weight += bone->mWeights[w].mWeight;
        }
    }
}

void CollectChannelBones(const SOURCE_SCENE& source, NODE_TABLE& table)
{
    const aiScene* scene = source.scene;
    for (unsigned a = 0; a < scene->mNumAnimations; ++a)
        for (unsigned c = 0; c < scene->mAnimations[a]->mNumChannels; ++c)
            if (const aiNode* node =
                    FindJointNode(*scene, scene->mAnimations[a]->mChannels[c]->mNodeName.C_Str()))
                table[node].bone = true;
}

// Nodes between two bones become bones too, so that every bone's parent is its node's nearest
// bone ancestor.
void CloseGaps(NODE_TABLE& table)
{
    // Listed before marking starts, so that the loop below isn't fed by entries it adds to the
    // table.
    std::vector<const aiNode*> bones;
    for (const auto& entry : table)
        if (entry.second.bone)
            bones.push_back(entry.first);
    for (const aiNode* node : bones)
    {
        // Marked only once a bone is met above. For a top bone the walk runs out at the scene root
        // and the path is discarded, so plain nodes above the skeleton stay out.
        std::vector<const aiNode*> path;
        for (const aiNode* p = node->mParent; p; p = p->mParent)
        {
            const auto at = table.find(p);
            if (at != table.end() && at->second.bone)
            {
                for (const aiNode* between : path)
                    table[between].bone = true;
                break;
            }
            path.push_back(p);
        }
    }
}

void Order(const aiNode* node, int parent, const SOURCE_SCENE& source, NODE_TABLE& table, SKELETON_PLAN& plan)
{
    // A node that is no bone hands its own parent index on, so its children attach to the nearest
    // bone above.
    int self = parent;
    const auto at = table.find(node);
    if (at != table.end() && at->second.bone)
    {
        PLAN_BONE bone;
        bone.node = node;
        bone.parent = parent;
        bone.world = at->second.hasBind ? at->second.world : source.axes * NodeGlobal(node);
        bone.weight = at->second.weight;
        // Taken before the push, so it is the new bone's index. Pushing before the recursion gives
        // every parent a lower index than its children.
        self = static_cast<int>(plan.bones.size());
        plan.bones.push_back(bone);
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        Order(node->mChildren[c], self, source, table, plan);
}

// Keeps the bones marked keep, renumbering parents; a removed bone's nodes go to into[i] (or to
// nothing when into[i] is -1).
void Compact(SKELETON_PLAN& plan, const std::vector<bool>& keep, const std::vector<int>& into,
             std::map<const aiNode*, int>& oldIndex)
{
    // Old index to new, -1 for removed. With bone 2 of four merged into 1, remap is 0, 1, -1, 2:
    // nodes of bone 2 now answer 1, those of bone 3 answer 2.
    std::vector<int> remap(plan.bones.size(), -1);
    std::vector<PLAN_BONE> kept;
    for (size_t i = 0; i < plan.bones.size(); ++i)
        if (keep[i])
        {
            remap[i] = static_cast<int>(kept.size());
            kept.push_back(plan.bones[i]);
        }
    // Relies on the callers never removing the parent of a kept bone; such a child would become a
    // root.
    for (PLAN_BONE& b : kept)
        b.parent = b.parent >= 0 ? remap[static_cast<size_t>(b.parent)] : -1;
    for (auto& entry : oldIndex)
    {
        // Follows into through old indices until a kept bone or -1, and only then renumbers.
        // Entries already at -1 stay there.
        int i = entry.second;
        while (i >= 0 && !keep[static_cast<size_t>(i)])
            i = into[static_cast<size_t>(i)];
        entry.second = i >= 0 ? remap[static_cast<size_t>(i)] : -1;
    }
    plan.bones = std::move(kept);
}
} // namespace

int SKELETON_PLAN::BoneOfNode(const aiNode* node) const
{
    for (const aiNode* n = node; n; n = n->mParent)
    {
        // An entry of -1 marks a dropped bone's node, so the search goes on to its ancestors.
        const auto at = bone_of.find(n);
        if (at != bone_of.end() && at->second >= 0)
            return at->second;
    }
    return -1;
}

int SKELETON_PLAN::BoneNamed(const std::string& name) const
{
    // Bones still in the plan are searched first, so they win over a merged or dropped node with
    // the same name.
    for (size_t i = 0; i < bones.size(); ++i)
        if (name == bones[i].node->mName.C_Str())
            return static_cast<int>(i);
    for (const auto& entry : bone_of)
        if (name == entry.first->mName.C_Str())
            return entry.second;
    return -1;
}

bool PlanSkeleton(const SOURCE_SCENE& source, SKELETON_PLAN& plan, std::string& error)
{
    NODE_TABLE table;
    if (source.bvh)
        CollectChannelBones(source, table);
    else
        CollectSkinBones(source, table);
    CloseGaps(table);
    Order(source.scene->mRootNode, -1, source, table, plan);
    plan.source_count = static_cast<int>(plan.bones.size());
    // Must be filled before any Compact, which only updates entries that exist.
    for (size_t i = 0; i < plan.bones.size(); ++i)
        plan.bone_of[plan.bones[i].node] = static_cast<int>(i);
    // Within the limit nothing is removed, not even bones without weight.
    if (plan.bones.size() <= SKELETON_PLAN::kMaxBones)
        return true;

    // 1. Bones no vertex uses and that lead to no used bone (children follow parents, so one
    //    backward pass sees every subtree).
    const size_t n = plan.bones.size();
    std::vector<bool> used(n, false);
    for (size_t i = n; i-- > 0;)
    {
        if (plan.bones[i].weight > 0.0)
            used[i] = true;
        if (used[i] && plan.bones[i].parent >= 0)
            used[static_cast<size_t>(plan.bones[i].parent)] = true;
    }
    // All -1: a dropped bone hands its nodes to no particular bone.
    std::vector<int> into(n, -1);
    plan.dropped = static_cast<int>(std::count(used.begin(), used.end(), false));
    Compact(plan, used, into, plan.bone_of);

    // 2. Light leaves into their parents, one at a time.
    double total = 0.0;
    for (const PLAN_BONE& b : plan.bones)
        total += b.weight;
    while (plan.bones.size() > SKELETON_PLAN::kMaxBones)
    {
        const size_t count = plan.bones.size();
        // Found anew each round, because merging the last child of a bone makes that bone a leaf.
        std::vector<bool> leaf(count, true);
        for (const PLAN_BONE& b : plan.bones)
            if (b.parent >= 0)
                leaf[static_cast<size_t>(b.parent)] = false;
        int best = -1;
        // Picks the lightest leaf, the earliest on a tie. A root is passed over even when it is a
        // leaf, as it has no parent to merge into.
        for (size_t i = 0; i < count; ++i)
            if (leaf[i] && plan.bones[i].parent >= 0 &&
                (best < 0 || plan.bones[i].weight < plan.bones[static_cast<size_t>(best)].weight))
                best = static_cast<int>(i);
        // If the lightest leaf is too heavy, so are the others. With a total of 1000 the limit is
        // 50: a leaf of 40 is merged, one of 60 ends the loop.
        if (best < 0 || plan.bones[static_cast<size_t>(best)].weight > SKELETON_PLAN::kMaxMergedShare * total)
            break;
        const int parent = plan.bones[static_cast<size_t>(best)].parent;
        // Keeps the total constant and lets merged weight count later: a leaf of 30 merged into a
        // parent of 30 makes 60, which is over a limit of 50. Must come before Compact, which
        // invalidates both indices.
        plan.bones[static_cast<size_t>(parent)].weight += plan.bones[static_cast<size_t>(best)].weight;
        std::vector<bool> keep(count, true);
        keep[static_cast<size_t>(best)] = false;
        std::vector<int> target(count, -1);
        target[static_cast<size_t>(best)] = parent;
        Compact(plan, keep, target, plan.bone_of);
        ++plan.merged;
    }
    // Reached with too many bones only through the break above.
    if (plan.bones.size() > SKELETON_PLAN::kMaxBones)
    {
        error = source.path + ": " + std::to_string(plan.source_count) + " bones, still " +
                std::to_string(plan.bones.size()) +
                " after dropping unused and merging light leaves; the model holds at most " +
                std::to_string(SKELETON_PLAN::kMaxBones);
        return false;
    }
    return true;
}
