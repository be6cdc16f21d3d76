// The source sampled and composed in world space, its changes from rest carried onto the target's
// aligned rest, the target's feet stood on its floor; target poses kept by time, as the keys of
// every bone are fitted at the same times.
#include "tools/import/retarget_poses.h"

#include "tools/import/retarget.h"

#include <set>

// Samples the source at a time, turns its world rotations into target rotations relative to bind,
// and works out how far the target's roots must move. Requests go through At, which evaluates a
// time once and keeps the pose. The initialisers depend on each other and run in the header's
// declaration order: FindKeyTimes needs the sampler, hips_start calls SourceAt, which needs the
// sampler, source_rest, hips and feet, and FitSourceFloor needs key_times too. Moving those
// members in the class would read unbuilt ones.
RETARGET_POSES::RETARGET_POSES(const SOURCE_SCENE& source, const SKELETON_PLAN& aPlan,
                               const BUILT_MODEL& aModel, const TARGET_SKELETON& aTarget,
                               const std::vector<int>& aMatch, const aiAnimation& animation,
                               const std::vector<FOOT_PAIR>& aFeet, double aRatio)
    : plan(aPlan), model(aModel), target(aTarget), match(aMatch), sampler(source, aPlan, aModel, animation),
      source_rest(SourceRest(aPlan, aModel)), target_rest(TargetRest(aTarget)), hips(SourceHips(aPlan)),
      alignment(
          RestAlignment(source_rest, target_rest, aMatch, LimbChildren(source_rest, target_rest, aMatch))),
      feet(aFeet), ratio(aRatio), key_times(FindKeyTimes()), hips_start(SourceAt(0.0).hips),
      source_floor(FitSourceFloor())
{
}

std::vector<double> RETARGET_POSES::FindKeyTimes() const
{
    // The set sorts the times and drops exact duplicates; times that differ by a rounding error
    // stay separate keys.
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

FLOOR_LINE RETARGET_POSES::FitSourceFloor() const
{
    // The default line is never evaluated: Evaluate reads source_floor only when there are paired
    // feet.
    if (feet.empty())
        return FLOOR_LINE();
    // With no keys at all, the pose at 0 seconds gives the fit its one sample.
    std::vector<double> seconds = key_times.empty() ? std::vector<double>{0.0} : key_times, heights;
    for (double t : seconds)
    {
        const SOURCE_FRAME frame = SourceAt(t);
        heights.push_back(frame.feet[LowerFoot(frame)].y);
    }
    return FitFloorLine(seconds, heights);
}

// Lookups compare the double exactly, so only the very same time hits the stored pose. The
// returned reference stays valid as more poses are added, because a map doesn't move its elements.
const RETARGET_POSES::TARGET_FRAME& RETARGET_POSES::At(double seconds)
{
    const auto found = poses.find(seconds);
    if (found != poses.end())
        return found->second;
    return poses.emplace(seconds, Evaluate(seconds)).first->second;
}

RETARGET_POSES::SOURCE_FRAME RETARGET_POSES::SourceAt(double seconds) const
{
    std::vector<DQUAT> local;
    // The sampled rotation is relative to the bind pose, so it goes to the right of the bind
    // rotation.
    for (size_t b = 0; b < plan.bones.size(); ++b)
        local.push_back(model.bind_local[b] * sampler.Rotation(b, seconds));
    SOURCE_FRAME frame;
    frame.world = ComposeDown(source_rest.parents, local);
    frame.hips = SourcePosition(hips, frame.world, seconds);
    for (const FOOT_PAIR& foot : feet)
        frame.feet.push_back(SourcePosition(foot.source, frame.world, seconds));
    return frame;
}

// Reads world[parent] while filling world, so the target's bones must be ordered parents first.
RETARGET_POSES::TARGET_FRAME RETARGET_POSES::Evaluate(double seconds) const
{
    const SOURCE_FRAME source = SourceAt(seconds);
    TARGET_FRAME pose;
    pose.rotation.resize(target.bones.size());
    std::vector<DQUAT> world(target.bones.size());
    for (size_t b = 0; b < target.bones.size(); ++b)
    {
        const TARGET_BONE& bone = target.bones[b];
        const DQUAT parent = bone.parent >= 0 ? world[static_cast<size_t>(bone.parent)] : DQUAT();
        const int s = match[b];
        if (s < 0)
        {
            // Still composed, although its own key is identity, because paired children need this
            // world rotation to get their local one.
            world[b] = parent * bone.bind_local;
            continue; // the bind pose: identity relative to it
        }
        const size_t from = static_cast<size_t>(s);
        // The change is in model space, which makes it independent of how either bone's axes lie.
        // With turns about one axis: source rest 30 degrees, now 50, gives 20; on a target rest of
        // 10 with no alignment turn the world rotation is 30. For a root with bind_local 10, the
        // stored rotation is 30 - 10 = 20.
        const DQUAT change = source.world[from] * Conjugate(source_rest.rotation[from]);
        world[b] = change * alignment[b] * target_rest.rotation[b];
        world[b].Normalize();
        pose.rotation[b] = Conjugate(bone.bind_local) * Conjugate(parent) * world[b];
        pose.rotation[b].Normalize();
    }
    // All three axes follow the hips here; with paired feet the height is replaced below.
    const DVEC moved = (source.hips - hips_start) * ratio;
    pose.root_travel = moved;
    if (!feet.empty())
    {
        const size_t lower = LowerFoot(source);
        const size_t foot = feet[lower].target;
        const double rise = (source.feet[lower].y - source_floor.At(seconds)) * ratio;
        // Example: the ankle's bind height is 10, the source ankle is 3 over its floor line and
        // ratio is 0.5, so rise is 1.5. If the pose alone puts the ankle at 8, the roots go up 10
        // + 1.5 - 8 = 3.5 and the ankle ends at 11.5.
        pose.root_travel.y = target_rest.position[foot].y + rise - TargetPositions(world)[foot].y;
    }
    return pose;
}

DVEC RETARGET_POSES::SourcePosition(size_t bone, const std::vector<DQUAT>& world, double seconds) const
{
    // Collected from the bone upwards but inserted at the front, so the walk below starts at the
    // root.
    std::vector<size_t> chain;
    for (int b = static_cast<int>(bone); b >= 0; b = source_rest.parents[static_cast<size_t>(b)])
        chain.insert(chain.begin(), static_cast<size_t>(b));
    DVEC at;
    for (size_t b : chain)
    {
        const int p = source_rest.parents[b];
        // The position track is an offset in the bone's bind frame, so it is turned by the bind
        // rotation before it is added to the bind translation. The parent's world rotation then
        // carries the sum into model space.
        const DVEC local = model.bind_position[b] + model.bind_local[b].Rotate(sampler.Position(b, seconds));
        at = p >= 0 ? at + world[static_cast<size_t>(p)].Rotate(local) : local;
    }
    return at;
}

std::vector<DVEC> RETARGET_POSES::TargetPositions(const std::vector<DQUAT>& world) const
{
    std::vector<DVEC> translation;
    // Bind translations only: the target keeps its own bone lengths, whatever the source's
    // position tracks do.
    for (const TARGET_BONE& bone : target.bones)
        translation.push_back(bone.bind_position);
    return PlacesDown(target_rest.parents, world, translation);
}

size_t RETARGET_POSES::LowerFoot(const SOURCE_FRAME& frame) const
{
    // On equal heights the earlier foot wins. Without feet the result is 0, which indexes nothing,
    // so callers test feet first.
    size_t lower = 0;
    for (size_t f = 1; f < frame.feet.size(); ++f)
        if (frame.feet[f].y < frame.feet[lower].y)
            lower = f;
    return lower;
}

bool RETARGET_POSES::FollowsSpline() const
{
    for (size_t b = 0; b < plan.bones.size(); ++b)
        if (sampler.FollowsSpline(b))
            return true;
    return false;
}
