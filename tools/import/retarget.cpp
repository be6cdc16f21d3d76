// Retargeting: world-space rotation changes from the rest pose carried bone to bone, the hips'
// travel since the first frame scaled onto the target's roots, keyed at the source's key times.
#include "tools/import/retarget.h"

#include "tools/import/bone_names.h"
#include "tools/import/clip_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace
{
// World rotations of every bone, and the source hips' position, model units.
struct WORLD_POSE
{
    std::vector<DQUAT> rotation;
    DVEC hips;
};

// Rotations composed parent first, as the runtime composes bind_local * R(q) down the chain.
std::vector<DQUAT> ComposeDown(const std::vector<int>& parents, const std::vector<DQUAT>& local)
{
    std::vector<DQUAT> world(local.size());
    for (size_t b = 0; b < local.size(); ++b)
    {
        const int p = parents[b];
        world[b] = p >= 0 ? world[static_cast<size_t>(p)] * local[b] : local[b];
        world[b].Normalize();
    }
    return world;
}

std::vector<int> ParentsOf(const SKELETON_PLAN& plan)
{
    std::vector<int> parents;
    for (const PLAN_BONE& b : plan.bones)
        parents.push_back(b.parent);
    return parents;
}

std::vector<int> ParentsOf(const TARGET_SKELETON& target)
{
    std::vector<int> parents;
    for (const TARGET_BONE& b : target.bones)
        parents.push_back(b.parent);
    return parents;
}

// Rest positions, model space, from bind translations in the parents' frames.
std::vector<DVEC> RestPositions(const std::vector<int>& parents, const std::vector<DQUAT>& local,
                                const std::vector<DVEC>& translation)
{
    const std::vector<DQUAT> world = ComposeDown(parents, local);
    std::vector<DVEC> out(local.size());
    for (size_t b = 0; b < local.size(); ++b)
    {
        const int p = parents[b];
        out[b] = p >= 0 ? out[static_cast<size_t>(p)] + world[static_cast<size_t>(p)].Rotate(translation[b])
                        : translation[b];
    }
    return out;
}

std::vector<DVEC> SourceRestPositions(const SKELETON_PLAN& plan, const BUILT_MODEL& model)
{
    return RestPositions(ParentsOf(plan), model.bind_local, model.bind_position);
}

std::vector<DVEC> TargetRestPositions(const TARGET_SKELETON& target)
{
    std::vector<DQUAT> local;
    std::vector<DVEC> translation;
    for (const TARGET_BONE& b : target.bones)
    {
        local.push_back(b.bind_local);
        translation.push_back(b.bind_position);
    }
    return RestPositions(ParentsOf(target), local, translation);
}

int SourceBoneOfPart(const SKELETON_PLAN& plan, const std::string& part)
{
    for (size_t b = 0; b < plan.bones.size(); ++b)
        if (BodyPartOfBone(plan.bones[b].node->mName.C_Str()) == part)
            return static_cast<int>(b);
    return -1;
}

int TargetBoneOf(const std::vector<int>& match, int source)
{
    for (size_t t = 0; t < match.size(); ++t)
        if (source >= 0 && match[t] == source)
            return static_cast<int>(t);
    return -1;
}

double LegLength(const std::vector<DVEC>& rest, int thigh, int shin, int foot)
{
    const DVEC& hip = rest[static_cast<size_t>(thigh)];
    const DVEC& knee = rest[static_cast<size_t>(shin)];
    const DVEC& ankle = rest[static_cast<size_t>(foot)];
    return (knee - hip).Length() + (ankle - knee).Length();
}

// The target's pose at a time for one animation of the source: each paired bone's world rotation is
// its source bone's change from rest applied to its own rest; the local rotations follow from the
// parents'. Poses are kept by time, as the keys of every bone are fitted at the same times.
class RETARGET_POSES
{
public:
    RETARGET_POSES(const SOURCE_SCENE& source, const SKELETON_PLAN& aPlan, const BUILT_MODEL& aModel,
                   const TARGET_SKELETON& aTarget, const std::vector<int>& aMatch,
                   const aiAnimation& animation)
        : plan(aPlan), model(aModel), target(aTarget), match(aMatch),
          sampler(source, aPlan, aModel, animation), source_parents(ParentsOf(aPlan)), hips(SourceHips(aPlan))
    {
        source_rest = ComposeDown(source_parents, model.bind_local);
        std::vector<DQUAT> local;
        for (const TARGET_BONE& b : target.bones)
            local.push_back(b.bind_local);
        target_rest = ComposeDown(ParentsOf(target), local);
    }

    // The bone's rotation relative to its bind pose at seconds.
    DQUAT Rotation(size_t bone, double seconds) { return At(seconds).rotation[bone]; }
    // The source hips' move since the clip's first frame at seconds, model units of the source. From
    // the first frame, not from the rest pose: a BVH file's rest pose puts its hips at its origin while
    // its frames place them over the capture's floor.
    DVEC HipsTravel(double seconds)
    {
        const DVEC start = At(0.0).hips;
        return At(seconds).hips - start;
    }

    // True where a cubic spline drives any of the source's bones (see CLIP_SAMPLER::FollowsSpline).
    bool FollowsSpline() const
    {
        for (size_t b = 0; b < plan.bones.size(); ++b)
            if (sampler.FollowsSpline(b))
                return true;
        return false;
    }

    // Seconds at which any of the source's tracks has a key.
    std::vector<double> KeyTimes() const
    {
        std::set<double> times;
        for (size_t b = 0; b < plan.bones.size(); ++b)
        {
            for (double t : sampler.RotationTimes(b))
                times.insert(t);
            for (double t : sampler.PositionTimes(b))
                times.insert(t);
        }
        return std::vector<double>(times.begin(), times.end());
    }

private:
    const WORLD_POSE& At(double seconds)
    {
        const auto found = poses.find(seconds);
        if (found != poses.end())
            return found->second;
        return poses.emplace(seconds, Evaluate(seconds)).first->second;
    }

    WORLD_POSE Evaluate(double seconds) const
    {
        std::vector<DQUAT> sourceLocal;
        for (size_t b = 0; b < plan.bones.size(); ++b)
            sourceLocal.push_back(model.bind_local[b] * sampler.Rotation(b, seconds));
        const std::vector<DQUAT> sourceWorld = ComposeDown(source_parents, sourceLocal);

        WORLD_POSE pose;
        pose.rotation.resize(target.bones.size());
        std::vector<DQUAT> world(target.bones.size());
        for (size_t b = 0; b < target.bones.size(); ++b)
        {
            const TARGET_BONE& bone = target.bones[b];
            const DQUAT parent = bone.parent >= 0 ? world[static_cast<size_t>(bone.parent)] : DQUAT();
            const int s = match[b];
            if (s < 0)
            {
                world[b] = parent * bone.bind_local;
                continue; // the bind pose: identity relative to it
            }
            const size_t from = static_cast<size_t>(s);
            const DQUAT change = sourceWorld[from] * Conjugate(source_rest[from]);
            world[b] = change * target_rest[b];
            world[b].Normalize();
            pose.rotation[b] = Conjugate(bone.bind_local) * Conjugate(parent) * world[b];
            pose.rotation[b].Normalize();
        }
        pose.hips = HipsPosition(sourceWorld, seconds);
        return pose;
    }

    // The runtime's position of the hips: bind translations and position tracks down the chain.
    DVEC HipsPosition(const std::vector<DQUAT>& sourceWorld, double seconds) const
    {
        std::vector<size_t> chain;
        for (int b = static_cast<int>(hips); b >= 0; b = source_parents[static_cast<size_t>(b)])
            chain.insert(chain.begin(), static_cast<size_t>(b));
        DVEC at;
        for (size_t b : chain)
        {
            const int p = source_parents[b];
            const DVEC local =
                model.bind_position[b] + model.bind_local[b].Rotate(sampler.Position(b, seconds));
            at = p >= 0 ? at + sourceWorld[static_cast<size_t>(p)].Rotate(local) : local;
        }
        return at;
    }

    const SKELETON_PLAN& plan;
    const BUILT_MODEL& model;
    const TARGET_SKELETON& target;
    const std::vector<int>& match;
    const CLIP_SAMPLER sampler;
    const std::vector<int> source_parents;
    const size_t hips;
    std::vector<DQUAT> source_rest, target_rest; // world rotations of the rest poses
    std::map<double, WORLD_POSE> poses;          // by time: lookups only
};

std::vector<std::string> ClipNames(const aiScene& scene, const std::string& fallbackName)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a)
    {
        const std::string fallback =
            scene.mNumAnimations > 1 ? fallbackName + "_" + std::to_string(a) : fallbackName;
        std::string name = SafeName(scene.mAnimations[a]->mName.C_Str(), SafeName(fallback, "clip"));
        if (!taken.insert(name).second)
            taken.insert(name += "_" + std::to_string(a));
        names.push_back(name);
    }
    return names;
}
} // namespace

size_t SourceHips(const SKELETON_PLAN& plan)
{
    const int hips = SourceBoneOfPart(plan, kHipsPart);
    return hips >= 0 ? static_cast<size_t>(hips) : 0;
}

TRAVEL_SCALE TravelScale(const SKELETON_PLAN& plan, const BUILT_MODEL& model, const TARGET_SKELETON& target,
                         const std::vector<int>& match)
{
    const std::vector<DVEC> sourceRest = SourceRestPositions(plan, model);
    const std::vector<DVEC> targetRest = TargetRestPositions(target);
    double sourceLegs = 0.0, targetLegs = 0.0;
    for (const char* side : {"left", "right"})
    {
        const int s[3] = {SourceBoneOfPart(plan, ThighPart(side)), SourceBoneOfPart(plan, ShinPart(side)),
                          SourceBoneOfPart(plan, FootPart(side))};
        const int t[3] = {TargetBoneOf(match, s[0]), TargetBoneOf(match, s[1]), TargetBoneOf(match, s[2])};
        if (s[0] < 0 || s[1] < 0 || s[2] < 0 || t[0] < 0 || t[1] < 0 || t[2] < 0)
            continue;
        sourceLegs += LegLength(sourceRest, s[0], s[1], s[2]);
        targetLegs += LegLength(targetRest, t[0], t[1], t[2]);
    }
    char text[128];
    TRAVEL_SCALE scale;
    if (sourceLegs > 0.0 && targetLegs > 0.0)
    {
        scale.ratio = targetLegs / sourceLegs;
        std::snprintf(text, sizeof text, "leg lengths %.4g / %.4g", targetLegs, sourceLegs);
        scale.how = text;
        return scale;
    }
    const size_t hips = SourceHips(plan);
    const int targetHips = TargetBoneOf(match, static_cast<int>(hips));
    if (targetHips >= 0 && sourceRest[hips].y > 0.0 && targetRest[static_cast<size_t>(targetHips)].y > 0.0)
    {
        scale.ratio = targetRest[static_cast<size_t>(targetHips)].y / sourceRest[hips].y;
        std::snprintf(text, sizeof text, "hip heights %.4g / %.4g (no leg paired on both)",
                      targetRest[static_cast<size_t>(targetHips)].y, sourceRest[hips].y);
        scale.how = text;
        return scale;
    }
    scale.how = "neither legs nor hips paired";
    return scale;
}

std::vector<BUILT_CLIP> RetargetClips(const SOURCE_SCENE& source, const SKELETON_PLAN& plan,
                                      const BUILT_MODEL& model, const TARGET_SKELETON& target,
                                      const std::vector<int>& match, const TRAVEL_SCALE& travel,
                                      const std::string& fallbackName)
{
    const aiScene& scene = *source.scene;
    const std::vector<std::string> names = ClipNames(scene, fallbackName);
    const double targetHeight = model.height * travel.ratio;
    std::vector<BUILT_CLIP> clips;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a)
    {
        BUILT_CLIP built;
        built.name = names[a];
        built.seconds = AnimationSeconds(scene.mAnimations[a]);
        built.clip.total_time =
            std::max(1, static_cast<int>(std::lround(built.seconds * kClipFramesPerSecond)));
        const double end = built.seconds > 0.0 ? built.seconds : 1.0 / kClipFramesPerSecond;
        RETARGET_POSES poses(source, plan, model, target, match, *scene.mAnimations[a]);
        const std::vector<double> times = poses.KeyTimes();
        const bool spline = poses.FollowsSpline();
        for (size_t b = 0; b < target.bones.size(); ++b)
        {
            ANIM_BONE_BLOCK block;
            block.bone_id = static_cast<int32_t>(b);
            if (match[b] >= 0)
                block.rotation_keys =
                    FitRotationKeys(times, end, spline, [&](double t) { return poses.Rotation(b, t); });
            if (target.bones[b].parent < 0)
            {
                const DQUAT unturn = Conjugate(target.bones[b].bind_local);
                block.position_keys = FitPositionKeys(
                    times, end, targetHeight, spline,
                    [&](double t) { return unturn.Rotate(poses.HipsTravel(t) * travel.ratio); });
            }
            if (!block.position_keys.empty())
                built.translated_bones.push_back(target.bones[b].name);
            if (!block.rotation_keys.empty() || !block.position_keys.empty())
                built.clip.bones.push_back(std::move(block));
        }
        clips.push_back(std::move(built));
    }
    return clips;
}
