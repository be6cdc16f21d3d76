// RETARGET_POSES: the target's pose at a time for one animation of the source, as the retargeting
// keys it. Each paired bone's world rotation is its source bone's change from rest applied to its
// rest, its limb first turned onto the source limb's rest direction; the local rotations follow from
// the parents'. The roots travel across the floor as the source's hips do and stand the feet on it.
#pragma once

#include "tools/import/clip_sampler.h"
#include "tools/import/floor_line.h"
#include "tools/import/rest_alignment.h"

#include <map>
#include <vector>

// A foot paired on both skeletons: its bone in the source's plan and in the target.
struct FOOT_PAIR
{
    size_t source = 0, target = 0;
};

class RETARGET_POSES
{
public:
    // All but feet must outlive the poses (not owned). match gives per target bone its source bone
    // (-1: none); ratio is the target's leg length over the source's.
    RETARGET_POSES(const SOURCE_SCENE& source, const SKELETON_PLAN& plan, const BUILT_MODEL& model,
                   const TARGET_SKELETON& target, const std::vector<int>& match, const aiAnimation& animation,
                   const std::vector<FOOT_PAIR>& feet, double ratio);

    // The bone's rotation relative to its bind pose at seconds.
    DQUAT Rotation(size_t bone, double seconds) { return At(seconds).rotation[bone]; }
    // The roots' move from their bind places at seconds, model space, model units of the target.
    // Across the floor: the source hips' move since the clip's first frame, times ratio (a BVH's rest
    // pose puts its hips at its origin while its frames place them over the capture's floor). Up:
    // the target's ankle on the side of the source's lower ankle stands as far over its bind height as
    // that source ankle over the source's floor line, times ratio; without paired feet, the hips' rise
    // since the first frame.
    DVEC RootTravel(double seconds) { return At(seconds).root_travel; }

    // Seconds at which any of the source's tracks has a key, ascending.
    const std::vector<double>& KeyTimes() const { return key_times; }
    // True where a cubic spline drives any of the source's bones (see CLIP_SAMPLER::FollowsSpline).
    bool FollowsSpline() const;

private:
    // The source at a time: world rotations, model space; the hips' and the feet's positions.
    struct SOURCE_FRAME
    {
        std::vector<DQUAT> world;
        DVEC hips;
        std::vector<DVEC> feet; // as feet
    };
    struct TARGET_FRAME
    {
        std::vector<DQUAT> rotation; // per bone, relative to its bind pose
        DVEC root_travel;
    };

    std::vector<double> FindKeyTimes() const;
    FLOOR_LINE FitSourceFloor() const;
    const TARGET_FRAME& At(double seconds);
    SOURCE_FRAME SourceAt(double seconds) const;
    TARGET_FRAME Evaluate(double seconds) const;
    // The runtime's position of a source bone: bind translations and position tracks down the chain.
    DVEC SourcePosition(size_t bone, const std::vector<DQUAT>& world, double seconds) const;
    // Where the target's bones stand with its roots at their bind places, for world rotations.
    std::vector<DVEC> TargetPositions(const std::vector<DQUAT>& world) const;
    // The foot of feet whose source bone stands lowest.
    size_t LowerFoot(const SOURCE_FRAME& frame) const;

    const SKELETON_PLAN& plan;
    const BUILT_MODEL& model;
    const TARGET_SKELETON& target;
    const std::vector<int>& match;
    const CLIP_SAMPLER sampler;
    const REST_POSE source_rest, target_rest;
    const size_t hips;
    const std::vector<DQUAT> alignment; // per target bone: its limb's turn onto the source's at rest
    const std::vector<FOOT_PAIR> feet;
    const double ratio;
    const std::vector<double> key_times;
    const DVEC hips_start;                // the source hips at 0 seconds
    const FLOOR_LINE source_floor;        // under the source's lower foot, model units of the source
    std::map<double, TARGET_FRAME> poses; // by time: lookups only
};
