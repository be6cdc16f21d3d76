// The source's node transforms at a time, composed into the bind-relative values a clip stores.
#include "tools/import/clip_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace
{
// Tracks of several nodes are merged into one list, and the same instant can differ by rounding
// once ticks are divided into seconds.
constexpr double kSameTime = 1e-9; // seconds: key times closer than this are one time

// The index of the segment [keys[i], keys[i + 1]] holding ticks and the fraction of it, or the key
// held before the first and after the last (fraction 0).
template <typename KEY> unsigned Segment(const KEY* keys, unsigned n, double ticks, double& fraction)
{
    fraction = 0.0;
    // At least one key is required, as keys[0] is read unconditionally; the callers in this file
    // test the count first.
    if (n == 1 || ticks <= keys[0].mTime)
        return 0;
    if (ticks >= keys[n - 1].mTime)
        return n - 1;
    // The first key strictly later than ticks. The two tests above ensure a key on either side, so
    // i + 1 stays in range. With keys at 0, 10 and 20, ticks 15 gives i = 1 and fraction 0.5,
    // while ticks 10 gives i = 1 and fraction 0.
    const KEY* next =
        std::upper_bound(keys, keys + n, ticks, [](double t, const KEY& k) { return t < k.mTime; });
    const unsigned i = static_cast<unsigned>(next - keys) - 1;
    const double span = keys[i + 1].mTime - keys[i].mTime;
    fraction = span > 0.0 ? (ticks - keys[i].mTime) / span : 0.0;
    return i;
}

DVEC VectorAt(const aiVectorKey* keys, unsigned n, double ticks)
{
    double f = 0.0;
    const unsigned i = Segment(keys, n, ticks, f);
    const DVEC a = ToDouble(keys[i].mValue);
    // A fraction of 0 may come with the last index, so keys[i + 1] is read only when the fraction
    // is positive.
    return f > 0.0 ? a + (ToDouble(keys[i + 1].mValue) - a) * f : a;
}

// Keys are slerped at unit length, as the runtime slerps them (files round their quaternions).
DQUAT UnitKey(const aiQuatKey& key)
{
    DQUAT q = ToDouble(key.mValue);
    return q.Normalize();
}

DQUAT QuaternionAt(const aiQuatKey* keys, unsigned n, double ticks)
{
    double f = 0.0;
    const unsigned i = Segment(keys, n, ticks, f);
    if (!(f > 0.0))
        return UnitKey(keys[i]);
    DQUAT out;
    DQUAT::Interpolate(out, UnitKey(keys[i]), UnitKey(keys[i + 1]), f);
    out.Normalize();
    return out;
}

template <typename KEY>
void AddKeyTimes(const KEY* keys, unsigned n, double ticksPerSecond, std::set<double>& times)
{
    for (unsigned k = 0; k < n; ++k)
        times.insert(keys[k].mTime / ticksPerSecond);
}

// Compares each time with the last one kept, not with its neighbour, so a run of close times
// cannot collapse into one: 0, 0.6e-9 and 1.2e-9 keep 0 and 1.2e-9. The set supplies them in
// ascending order.
std::vector<double> Distinct(const std::set<double>& times)
{
    std::vector<double> out;
    for (double t : times)
        if (out.empty() || t - out.back() > kSameTime)
            out.push_back(t);
    return out;
}
} // namespace

// Resolves channels and curves to nodes once, so that later lookups go by node pointer, then
// builds the bone chains and the lift. The maps keep pointers into the scene's channels and the
// source's curves, which must outlive the sampler. The lift comes last because WorldPosition reads
// the maps filled before it.
CLIP_SAMPLER::CLIP_SAMPLER(const SOURCE_SCENE& aSource, const SKELETON_PLAN& aPlan, const BUILT_MODEL& aModel,
                           const aiAnimation& animation)
    : source(aSource), plan(aPlan), model(aModel)
{
    ticks_per_second = animation.mTicksPerSecond > 0.0 ? animation.mTicksPerSecond : 25.0;
    for (unsigned c = 0; c < animation.mNumChannels; ++c)
        if (const aiNode* node = FindJointNode(*source.scene, animation.mChannels[c]->mNodeName.C_Str()))
            channels.emplace(node, animation.mChannels[c]); // the first channel of a node counts
    // Curves are stored by animation index and the animation is recognised by its address, so it
    // must be the scene's own object: a copy would find no curves.
    const aiAnimation* const* animations = source.scene->mAnimations;
    for (size_t a = 0; a < source.curves.size() && a < source.scene->mNumAnimations; ++a)
        if (animations[a] == &animation)
        {
            for (const auto& curve : source.curves[a].rotations)
                if (const aiNode* node = FindJointNode(*source.scene, curve.first.c_str()))
                    rotation_curves.emplace(node, &curve.second);
            for (const auto& curve : source.curves[a].translations)
                if (const aiNode* node = FindJointNode(*source.scene, curve.first.c_str()))
                    translation_curves.emplace(node, &curve.second);
        }
    for (size_t b = 0; b < plan.bones.size(); ++b)
    {
        const int parent = plan.bones[b].parent;
        // A chain runs from just below the parent bone down to the bone itself, including nodes
        // between them that are not bones. For a root bone it starts at the scene's root node.
        const aiNode* stop = parent >= 0 ? plan.bones[static_cast<size_t>(parent)].node : nullptr;
        std::vector<const aiNode*> chain;
        for (const aiNode* n = plan.bones[b].node; n && n != stop; n = n->mParent)
            chain.push_back(n);
        std::reverse(chain.begin(), chain.end());
        chains.push_back(std::move(chain));
    }
    lift = model.shift.y;
    if (!source.bvh || plan.bones.empty())
        return;
    // A BVH clip gets one constant lift that brings its lowest sampled joint to the height of the
    // bind pose's lowest joint, leaving its vertical motion intact. With rest_low 2, clip_low 50
    // and shift.y -2, lift is -50 and both lows land at 0.
    constexpr int kSamples = 240; // over the clip's length: every joint's lowest point
    double rest_low = std::numeric_limits<double>::infinity(), clip_low = rest_low;
    for (const auto& bone : plan.bones)
        rest_low = std::min(rest_low, TranslationOf(bone.world).y * model.scale);
    for (int i = 0; i <= kSamples; ++i)
        for (const auto& bone : plan.bones)
            clip_low = std::min(clip_low, WorldPosition(bone.node, animation.mDuration * i / kSamples).y);
    // std::min keeps its first argument against a NaN, so bad samples are passed over; a low that
    // is still infinite leaves the plain shift in place.
    if (std::isfinite(rest_low) && std::isfinite(clip_low))
        lift = model.shift.y + (rest_low - clip_low);
}

const aiNodeAnim* CLIP_SAMPLER::ChannelOf(const aiNode* node) const
{
    const auto at = channels.find(node);
    return at != channels.end() ? at->second : nullptr;
}

const SOURCE_CURVE* CLIP_SAMPLER::RotationCurveOf(const aiNode* node) const
{
    const auto at = rotation_curves.find(node);
    return at != rotation_curves.end() ? at->second : nullptr;
}

const SOURCE_CURVE* CLIP_SAMPLER::TranslationCurveOf(const aiNode* node) const
{
    const auto at = translation_curves.find(node);
    return at != translation_curves.end() ? at->second : nullptr;
}

// A source curve takes precedence over the channel's keys, and a node with neither keeps the
// rotation of its own matrix.
DQUAT CLIP_SAMPLER::NodeRotation(const aiNode* node, double ticks) const
{
    if (const SOURCE_CURVE* curve = RotationCurveOf(node))
        return CurveRotation(*curve, ticks);
    const aiNodeAnim* channel = ChannelOf(node);
    if (channel && channel->mNumRotationKeys > 0)
        return QuaternionAt(channel->mRotationKeys, channel->mNumRotationKeys, ticks);
    return RotationOf(ToDouble(node->mTransformation));
}

DMAT CLIP_SAMPLER::NodeLocal(const aiNode* node, double ticks) const
{
    const aiNodeAnim* channel = ChannelOf(node);
    if (!channel)
        return ToDouble(node->mTransformation);
    DVEC scale, position;
    DQUAT rotation;
    // The node's own scale and translation stand in for whichever tracks the channel lacks.
    ToDouble(node->mTransformation).Decompose(scale, rotation, position);
    if (const SOURCE_CURVE* curve = TranslationCurveOf(node))
        position = CurveTranslation(*curve, ticks);
    else if (channel->mNumPositionKeys > 0)
        position = VectorAt(channel->mPositionKeys, channel->mNumPositionKeys, ticks);
    if (channel->mNumScalingKeys > 0)
        scale = VectorAt(channel->mScalingKeys, channel->mNumScalingKeys, ticks);
    return DMAT(scale, NodeRotation(node, ticks), position);
}

DQUAT CLIP_SAMPLER::WorldRotation(const aiNode* node, double ticks) const
{
    DQUAT r;
    // Climbing towards the root multiplies each ancestor on the left, giving root * ... * node.
    for (const aiNode* n = node; n; n = n->mParent)
        r = NodeRotation(n, ticks) * r;
    r = RotationOf(source.axes) * r;
    r.Normalize();
    return r;
}

// In model units but without the shift or lift, which Position adds for root bones only.
DVEC CLIP_SAMPLER::WorldPosition(const aiNode* node, double ticks) const
{
    DMAT m;
    for (const aiNode* n = node; n; n = n->mParent)
        m = NodeLocal(n, ticks) * m;
    return TranslationOf(source.axes * m) * model.scale;
}

// Composes the chain and takes the bind rotation off on the left, so the bind pose gives identity.
// A bind of 30 degrees about x and a sampled 50 about x give 20. Only roots apply the axes
// conversion; for other bones it is already in the parent.
DQUAT CLIP_SAMPLER::Rotation(size_t bone, double seconds) const
{
    const double ticks = seconds * ticks_per_second;
    DQUAT r = plan.bones[bone].parent < 0 ? RotationOf(source.axes) : DQUAT();
    for (const aiNode* n : chains[bone])
        r = r * NodeRotation(n, ticks);
    DQUAT q = Conjugate(model.bind_local[bone]) * r;
    q.Normalize();
    return q;
}

// The bone's offset from its bind translation, turned into the bind-local frame; zero in the bind
// pose. With an identity bind rotation, a bind translation of (0, 10, 0) and a sampled (0, 12, 0)
// give (0, 2, 0).
DVEC CLIP_SAMPLER::Position(size_t bone, double seconds) const
{
    const double ticks = seconds * ticks_per_second;
    const int parent = plan.bones[bone].parent;
    const DVEC here = WorldPosition(plan.bones[bone].node, ticks);
    DVEC local = here + DVEC(model.shift.x, lift, model.shift.z);
    if (parent >= 0)
    {
        const aiNode* parentNode = plan.bones[static_cast<size_t>(parent)].node;
        // Shift and lift would cancel in this difference, so both positions are taken without
        // them.
        local = Conjugate(WorldRotation(parentNode, ticks)).Rotate(here - WorldPosition(parentNode, ticks));
    }
    return Conjugate(model.bind_local[bone]).Rotate(local - model.bind_position[bone]);
}

// The hold interval is converted to ticks for the curve, and the resulting times back to seconds,
// the unit shared by all tracks.
void CLIP_SAMPLER::AddTimes(const SOURCE_CURVE& curve, std::set<double>& times) const
{
    for (double ticks : CurveKeyTicks(curve, kHoldSeconds * ticks_per_second))
        times.insert(ticks / ticks_per_second);
}

// Rotation multiplies every node of the chain, so a key on any of them is a key time of the bone.
// The curve comes before the channel, as in NodeRotation. An empty result makes FitRotationKeys
// treat the rotation as constant.
std::vector<double> CLIP_SAMPLER::RotationTimes(size_t bone) const
{
    std::set<double> times;
    for (const aiNode* n : chains[bone])
        if (const SOURCE_CURVE* curve = RotationCurveOf(n))
            AddTimes(*curve, times);
        else if (const aiNodeAnim* c = ChannelOf(n))
            AddKeyTimes(c->mRotationKeys, c->mNumRotationKeys, ticks_per_second, times);
    return Distinct(times);
}

std::vector<double> CLIP_SAMPLER::PositionTimes(size_t bone) const
{
    std::set<double> times;
    const aiNode* own = plan.bones[bone].node;
    for (const aiNode* n : chains[bone])
        if (const aiNodeAnim* c = ChannelOf(n))
        {
            if (const SOURCE_CURVE* curve = TranslationCurveOf(n))
                AddTimes(*curve, times);
            else
                AddKeyTimes(c->mPositionKeys, c->mNumPositionKeys, ticks_per_second, times);
            // A node's own rotation and scale do not move its origin, but those of the nodes above
            // it in the chain do, so their key times count as well.
            if (n != own)
            {
                if (const SOURCE_CURVE* curve = RotationCurveOf(n))
                    AddTimes(*curve, times);
                else
                    AddKeyTimes(c->mRotationKeys, c->mNumRotationKeys, ticks_per_second, times);
                AddKeyTimes(c->mScalingKeys, c->mNumScalingKeys, ticks_per_second, times);
            }
        }
    return Distinct(times);
}

// One spline anywhere in the chain is enough, in rotation or translation: BuildClips uses this
// answer to choose the fit limits of both of the bone's tracks.
bool CLIP_SAMPLER::FollowsSpline(size_t bone) const
{
    const auto cubic = [](const SOURCE_CURVE* c)
    { return c && c->interpolation == CURVE_INTERPOLATION::CUBIC_SPLINE; };
    for (const aiNode* n : chains[bone])
        if (cubic(RotationCurveOf(n)) || cubic(TranslationCurveOf(n)))
            return true;
    return false;
}
