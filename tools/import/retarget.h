// Retargeting: the source's clips carried over to another skeleton. Each paired target limb (a bone
// and its paired child) points in world space where its source limb points, its rest direction first
// turned onto the source's; other paired bones turn in world space as their source bones turn from
// rest; unpaired bones keep their bind pose. The roots start from their bind pose and travel across
// the floor as the source's hips do from the clip's first frame, scaled by the ratio of the legs'
// lengths, and stand the foot on the side of the source's lower foot as high over the target's floor
// as the source's stands over its own. Used by the importer's --onto job.
#pragma once

#include "tools/import/clip_build.h"
#include "tools/import/target_skeleton.h"

#include <string>
#include <vector>

// How far the target's roots travel for each unit the source's hips do.
struct TRAVEL_SCALE
{
    double ratio = 1.0;
    std::string how; // what the ratio is of, for the summary ("leg lengths 92.1 / 80.4")
};

// The source's hips: the bone the naming table calls so, else the first bone.
size_t SourceHips(const SKELETON_PLAN& plan);

// The target's leg length (hip to knee to foot) over the source's, averaged over the sides whose three
// bones are paired on both skeletons; else the paired hips' heights above the ground; else 1.
TRAVEL_SCALE TravelScale(const SKELETON_PLAN& plan, const BUILT_MODEL& model, const TARGET_SKELETON& target,
                         const std::vector<int>& match);

// One clip per animation of the source, for the target's bones; match gives per target bone its
// source bone (-1: none). Names as the plain import gives them, an unnamed animation named after
// fallbackName (and its number when there are several).
std::vector<BUILT_CLIP> RetargetClips(const SOURCE_SCENE& source, const SKELETON_PLAN& plan,
                                      const BUILT_MODEL& model, const TARGET_SKELETON& target,
                                      const std::vector<int>& match, const TRAVEL_SCALE& travel,
                                      const std::string& fallbackName);
