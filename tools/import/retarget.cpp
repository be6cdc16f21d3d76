// Retargeting: the travel's scale, the paired feet and the clips' names; the poses keyed at the
// source's key times.
#include "tools/import/retarget.h"

#include "tools/import/bone_names.h"
#include "tools/import/retarget_poses.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace
{
// The first bone in plan order whose name maps to the part wins; -1 if there is none.
int SourceBoneOfPart(const SKELETON_PLAN& plan, const std::string& part)
{
    for (size_t b = 0; b < plan.bones.size(); ++b)
        if (BodyPartOfBone(plan.bones[b].node->mName.C_Str()) == part)
            return static_cast<int>(b);
    return -1;
}

// Reads the pairing backwards; the first target bone wins if several share a source bone. The test
// for source >= 0 matters because unpaired target bones hold -1 too: without it a missing source
// bone would match the first of them.
int TargetBoneOf(const std::vector<int>& match, int source)
{
    for (size_t t = 0; t < match.size(); ++t)
        if (source >= 0 && match[t] == source)
            return static_cast<int>(t);
    return -1;
}

// Measured along the two bones, so a knee bent at rest does not shorten the leg: bones of 3 and 4
// give 7 even at a right angle, where hip and ankle are 5 apart.
double LegLength(const std::vector<DVEC>& rest, int thigh, int shin, int foot)
{
    const DVEC& hip = rest[static_cast<size_t>(thigh)];
    const DVEC& knee = rest[static_cast<size_t>(shin)];
    const DVEC& ankle = rest[static_cast<size_t>(foot)];
    return (knee - hip).Length() + (ankle - knee).Length();
}

// The feet paired on both skeletons, left first.
std::vector<FOOT_PAIR> PairedFeet(const SKELETON_PLAN& plan, const std::vector<int>& match)
{
    std::vector<FOOT_PAIR> feet;
    for (const char* side : {"left", "right"})
    {
        const int source = SourceBoneOfPart(plan, FootPart(side));
        const int target = TargetBoneOf(match, source);
        // A foot missing on either skeleton is left out, so the list may hold two pairs, one or
        // none.
        if (source >= 0 && target >= 0)
            feet.push_back({static_cast<size_t>(source), static_cast<size_t>(target)});
    }
    return feet;
}

std::vector<std::string> ClipNames(const aiScene& scene, const std::string& fallbackName)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a)
    {
        // With the fallback "walk", a lone animation falls back to "walk", while the second of
        // several falls back to "walk_1".
        const std::string fallback =
            scene.mNumAnimations > 1 ? fallbackName + "_" + std::to_string(a) : fallbackName;
        std::string name = SafeName(scene.mAnimations[a]->mName.C_Str(), SafeName(fallback, "clip"));
        // A name already taken gets the animation's index added: two clips called "run" become
        // "run" and "run_1".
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

// Tries the legs first, then the hips' heights, and otherwise leaves the ratio at its default of
// 1.
TRAVEL_SCALE TravelScale(const SKELETON_PLAN& plan, const BUILT_MODEL& model, const TARGET_SKELETON& target,
                         const std::vector<int>& match)
{
    const std::vector<DVEC> sourceRest = SourceRest(plan, model).position;
    const std::vector<DVEC> targetRest = TargetRest(target).position;
    double sourceLegs = 0.0, targetLegs = 0.0;
    for (const char* side : {"left", "right"})
    {
        const int s[3] = {SourceBoneOfPart(plan, ThighPart(side)), SourceBoneOfPart(plan, ShinPart(side)),
                          SourceBoneOfPart(plan, FootPart(side))};
        const int t[3] = {TargetBoneOf(match, s[0]), TargetBoneOf(match, s[1]), TargetBoneOf(match, s[2])};
        // A side with a bone missing is left out of both sums, so the ratio compares the same legs
        // on both skeletons.
        if (s[0] < 0 || s[1] < 0 || s[2] < 0 || t[0] < 0 || t[1] < 0 || t[2] < 0)
            continue;
        sourceLegs += LegLength(sourceRest, s[0], s[1], s[2]);
        targetLegs += LegLength(targetRest, t[0], t[1], t[2]);
    }
    char text[128];
    TRAVEL_SCALE scale;
    // Keeps the division defined and the ratio above zero. The sums cover the sides counted:
    // source legs of 80 and 80 against target legs of 92 and 92 give 184 / 160 = 1.15.
    if (sourceLegs > 0.0 && targetLegs > 0.0)
    {
        scale.ratio = targetLegs / sourceLegs;
        std::snprintf(text, sizeof text, "leg lengths %.4g / %.4g", targetLegs, sourceLegs);
        scale.how = text;
        return scale;
    }
    const size_t hips = SourceHips(plan);
    const int targetHips = TargetBoneOf(match, static_cast<int>(hips));
    // The pairing is tested first because targetHips is then used as an index. Heights are taken
    // from y = 0, and hips at or below it would give a ratio that is zero, negative or undefined.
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
    // The model's height carried to the target's scale, so that the position keys are fitted
    // against a size in the same units as the scaled travel: 180 at a ratio of 1.15 gives 207.
    const double targetHeight = model.height * travel.ratio;
    const std::vector<FOOT_PAIR> feet = PairedFeet(plan, match);
    std::vector<BUILT_CLIP> clips;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a)
    {
        BUILT_CLIP built;
        built.name = names[a];
        built.seconds = AnimationSeconds(scene.mAnimations[a]);
        // Rounded to the nearest frame and never below one, so an animation without length still
        // gets a clip of one frame.
        built.clip.total_time =
            std::max(1, static_cast<int>(std::lround(built.seconds * kClipFramesPerSecond)));
        // Matches the one-frame minimum above in seconds, so the fitting always gets a span longer
        // than zero.
        const double end = built.seconds > 0.0 ? built.seconds : 1.0 / kClipFramesPerSecond;
        RETARGET_POSES poses(source, plan, model, target, match, *scene.mAnimations[a], feet, travel.ratio);
        const std::vector<double>& times = poses.KeyTimes();
        const bool spline = poses.FollowsSpline();
        for (size_t b = 0; b < target.bones.size(); ++b)
        {
            ANIM_BONE_BLOCK block;
            // The index in the target's skeleton, not the place in the clip's list; the two differ
            // once bones without keys are left out.
            block.bone_id = static_cast<int32_t>(b);
            if (match[b] >= 0)
                block.rotation_keys =
                    FitRotationKeys(times, end, spline, [&](double t) { return poses.Rotation(b, t); });
            // Every root receives the travel, paired or not; the other bones get no position keys.
            if (target.bones[b].parent < 0)
            {
                // The travel is turned by the inverse of the root's bind rotation, which for a
                // unit quaternion is its conjugate, and so expressed in the root's bind frame. If
                // the bind rotation takes x to y, a travel of (0, 5, 0) is keyed as (5, 0, 0).
                const DQUAT unturn = Conjugate(target.bones[b].bind_local);
                block.position_keys =
                    FitPositionKeys(times, end, targetHeight, spline,
                                    [&](double t) { return unturn.Rotate(poses.RootTravel(t)); });
            }
            // Must be asked before the block is moved into the clip below, which leaves its key
            // lists unspecified.
            if (!block.position_keys.empty())
                built.translated_bones.push_back(target.bones[b].name);
            // An unpaired bone that is not a root has neither kind of key and gets no block.
            if (!block.rotation_keys.empty() || !block.position_keys.empty())
                built.clip.bones.push_back(std::move(block));
        }
        clips.push_back(std::move(built));
    }
    return clips;
}
