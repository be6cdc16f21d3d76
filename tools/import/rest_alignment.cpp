// Rest poses from the bind rotations and translations; limbs found down the target's hierarchy; the
// turns between the two rest directions of each limb.
#include "tools/import/rest_alignment.h"

#include <algorithm>
#include <cmath>

namespace
{
// A child nearer its bone than this share of the skeleton's size stands at the bone's own place.
constexpr double kSamePlaceShare = 1e-4;

// The rotations must come first, because PlacesDown turns each translation by the parent's
// finished world rotation. Both passes read rest.parents, since the parameter has been moved from
// by then.
REST_POSE RestOf(std::vector<int> parents, const std::vector<DQUAT>& local,
                 const std::vector<DVEC>& translation)
{
    REST_POSE rest;
    rest.parents = std::move(parents);
    rest.rotation = ComposeDown(rest.parents, local);
    rest.position = PlacesDown(rest.parents, rest.rotation, translation);
    return rest;
}

// The diagonal of the box around the bones.
double Size(const REST_POSE& rest)
{
    if (rest.position.empty())
        return 0.0;
    // Starting from the first bone instead of zero keeps the origin out of the box when the
    // skeleton stands away from it.
    DVEC low = rest.position[0], high = low;
    for (const DVEC& p : rest.position)
    {
        low = DVEC(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = DVEC(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    return (high - low).Length();
}

// Climbs the parents until it meets the ancestor or passes a root. A bone is not below itself, so
// the answer is false when both are the same.
bool IsBelow(const std::vector<int>& parents, int bone, int ancestor)
{
    for (int b = parents[static_cast<size_t>(bone)]; b >= 0; b = parents[static_cast<size_t>(b)])
        if (b == ancestor)
            return true;
    return false;
}

// Finds the limb's candidates among the target bones below it, as LimbChildren describes.
class LIMB_SEARCH
{
public:
    LIMB_SEARCH(const REST_POSE& aSource, const REST_POSE& aTarget, const std::vector<int>& aMatch)
        : source(aSource), target(aTarget), match(aMatch), children(aTarget.parents.size()),
          source_near(kSamePlaceShare * Size(aSource)), target_near(kSamePlaceShare * Size(aTarget))
    {
        // Turns the parent list around into child lists, in bone order. Roots go into no list.
        for (size_t b = 0; b < target.parents.size(); ++b)
            if (target.parents[b] >= 0)
                children[static_cast<size_t>(target.parents[b])].push_back(static_cast<int>(b));
    }

    // Each child's branch adds its own candidates. A pelvis with two paired thighs finds two and
    // gets -1, as does a bone that finds none; a thigh with one paired shin gets the shin.
    int LimbChild(int bone) const
    {
        std::vector<int> found;
        for (int c : children[static_cast<size_t>(bone)])
            Collect(bone, c, found);
        return found.size() == 1 ? found[0] : -1;
    }

private:
    // The paired bones of the branch at bone that can give bone its direction, nearest first.
    void Collect(int bone, int at, std::vector<int>& found) const
    {
        const int from = match[static_cast<size_t>(bone)], to = match[static_cast<size_t>(at)];
        // Two target bones paired with the same source bone fail this test, as a bone is not below
        // itself, and the search goes on past the second.
        if (to >= 0 && IsBelow(source.parents, to, from))
        {
            const double sourceLength =
                (source.position[static_cast<size_t>(to)] - source.position[static_cast<size_t>(from)])
                    .Length();
            const double targetLength =
                (target.position[static_cast<size_t>(at)] - target.position[static_cast<size_t>(bone)])
                    .Length();
            // Both lengths are measured from the limb's own bone, however deep the search has
            // gone. For a skeleton with a box diagonal of 200 the limit is 0.02. The strict
            // comparison refuses a zero length even when the limit is zero, which RestAlignment
            // needs to form its unit directions.
            if (sourceLength > source_near && targetLength > target_near)
            {
                found.push_back(at);
                // Ends this branch at its nearest candidate; otherwise a thigh would find shin and
                // foot both and count as branching.
                return;
            }
        }
        for (int c : children[static_cast<size_t>(at)])
            Collect(bone, c, found);
    }

    // The search keeps references only, so both poses and the pairing must outlive it.
    const REST_POSE& source;
    const REST_POSE& target;
    const std::vector<int>& match;
    std::vector<std::vector<int>> children; // of each target bone
    const double source_near, target_near;  // model units: kSamePlaceShare of each skeleton
};

// The vector must have a length above zero, as nothing is checked here.
DVEC Unit(const DVEC& v)
{
    return v / v.Length();
}

// The shortest turn that takes the unit vector from onto the unit vector to.
DQUAT ShortestArc(const DVEC& from, const DVEC& to)
{
    const double cosine = from * to;
    if (cosine < -1.0 + 1e-12) // opposite: a half turn about any axis across them
    {
        // The helper axis must not be parallel to from, or the cross product vanishes. For from
        // (1, 0, 0) the y axis is taken, which gives the axis (0, 0, 1) and the quaternion (0, 0,
        // 0, 1), a half turn about z.
        const DVEC across = std::fabs(from.x) < 0.9 ? DVEC(1, 0, 0) : DVEC(0, 1, 0);
        const DVEC axis = Unit(from ^ across);
        return DQUAT(0.0, axis.x, axis.y, axis.z);
    }
    const DVEC axis = from ^ to;
    // One plus the cosine and the cross product are the half-angle quaternion up to its length, so
    // no angle is computed. From x to y the cosine is 0 and the axis (0, 0, 1): (1, 0, 0, 1)
    // normalizes to about (0.707, 0, 0, 0.707), a quarter turn about z. Opposite vectors would
    // give all zeros here, hence the case above.
    DQUAT q(1.0 + cosine, axis.x, axis.y, axis.z);
    return q.Normalize();
}
} // namespace

// A single forward pass is enough because a parent's index is lower than its child's; with another
// order a child would read a parent not yet composed.
std::vector<DQUAT> ComposeDown(const std::vector<int>& parents, const std::vector<DQUAT>& local)
{
    std::vector<DQUAT> world(local.size());
    for (size_t b = 0; b < local.size(); ++b)
    {
        const int p = parents[b];
        world[b] = p >= 0 ? world[static_cast<size_t>(p)] * local[b] : local[b];
        // Brings the length back to one at each bone, so that rounding does not build up down a
        // long chain.
        world[b].Normalize();
    }
    return world;
}

std::vector<DVEC> PlacesDown(const std::vector<int>& parents, const std::vector<DQUAT>& world,
                             const std::vector<DVEC>& translation)
{
    std::vector<DVEC> at(parents.size());
    for (size_t b = 0; b < parents.size(); ++b)
    {
        const int p = parents[b];
        // With a parent at (0, 10, 0) whose rotation takes x to y, a translation of (5, 0, 0) puts
        // the bone at (0, 15, 0).
        at[b] = p >= 0 ? at[static_cast<size_t>(p)] + world[static_cast<size_t>(p)].Rotate(translation[b])
                       : translation[b];
    }
    return at;
}

// The model's bind arrays must hold one entry per bone of the plan, in the plan's order.
REST_POSE SourceRest(const SKELETON_PLAN& plan, const BUILT_MODEL& model)
{
    std::vector<int> parents;
    for (const PLAN_BONE& b : plan.bones)
        parents.push_back(b.parent);
    return RestOf(std::move(parents), model.bind_local, model.bind_position);
}

REST_POSE TargetRest(const TARGET_SKELETON& target)
{
    std::vector<int> parents;
    std::vector<DQUAT> local;
    std::vector<DVEC> translation;
    for (const TARGET_BONE& b : target.bones)
    {
        parents.push_back(b.parent);
        local.push_back(b.bind_local);
        translation.push_back(b.bind_position);
    }
    return RestOf(std::move(parents), local, translation);
}

std::vector<int> LimbChildren(const REST_POSE& source, const REST_POSE& target, const std::vector<int>& match)
{
    const LIMB_SEARCH search(source, target, match);
    std::vector<int> limbs(match.size(), -1);
    // Unpaired bones keep -1 and are not searched, since they have no source bone to compare with.
    for (size_t b = 0; b < match.size(); ++b)
        if (match[b] >= 0)
            limbs[b] = search.LimbChild(static_cast<int>(b));
    return limbs;
}

std::vector<DQUAT> RestAlignment(const REST_POSE& source, const REST_POSE& target,
                                 const std::vector<int>& match, const std::vector<int>& limbChildren)
{
    std::vector<DQUAT> turns(match.size());
    for (size_t b = 0; b < match.size(); ++b)
    {
        const int child = limbChildren[b];
        if (child < 0)
            continue;
        const size_t c = static_cast<size_t>(child);
        // Both indices are valid only if limbChildren was made by LimbChildren from this same
        // match: it names children for paired bones alone, and the children are paired too.
        const size_t s = static_cast<size_t>(match[b]), sc = static_cast<size_t>(match[c]);
        // The target's direction is the start and the source's the goal; swapped, each turn would
        // be its inverse.
        turns[b] = ShortestArc(Unit(target.position[c] - target.position[b]),
                               Unit(source.position[sc] - source.position[s]));
    }
    return turns;
}
