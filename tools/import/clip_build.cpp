// Sampling the source's node channels into bind-relative bone rotations.
#include "tools/import/clip_build.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

namespace
{
constexpr double kFramesPerSecond = 30.0;
constexpr double kOnFrame = 1e-3;       // frames: a key this close to a frame is on it
constexpr double kSameRotation = 1e-6;  // 1 - |dot| below this: the same rotation
constexpr double kMovedDistance = 1e-2; // model units a translation key must move to count
constexpr double kLongClipSeconds = 3600.0;

const aiNodeAnim* ChannelOf(const aiAnimation* animation, const aiNode* node)
{
    for (unsigned c = 0; c < animation->mNumChannels; ++c)
        if (animation->mChannels[c]->mNodeName == node->mName)
            return animation->mChannels[c];
    return nullptr;
}

// The channel's rotation at time ticks: held before the first and after the last key, slerped between.
DQUAT RotationAt(const aiNodeAnim* channel, double ticks)
{
    const aiQuatKey* keys = channel->mRotationKeys;
    const unsigned n = channel->mNumRotationKeys;
    if (ticks <= keys[0].mTime || n == 1)
        return ToDouble(keys[0].mValue);
    if (ticks >= keys[n - 1].mTime)
        return ToDouble(keys[n - 1].mValue);
    unsigned i = 0;
    while (i + 1 < n && keys[i + 1].mTime <= ticks)
        ++i;
    if (i + 1 >= n)
        return ToDouble(keys[n - 1].mValue);
    const double span = keys[i + 1].mTime - keys[i].mTime;
    const double f = span > 0.0 ? (ticks - keys[i].mTime) / span : 0.0;
    DQUAT out;
    DQUAT::Interpolate(out, ToDouble(keys[i].mValue), ToDouble(keys[i + 1].mValue), f);
    out.Normalize();
    return out;
}

// The nodes whose local rotations make a bone's rotation relative to its parent bone: the bone's
// own node and those above it up to (not including) the parent bone's node, top first.
std::vector<const aiNode*> Chain(const SKELETON_PLAN& plan, size_t bone)
{
    const aiNode* stop = plan.bones[bone].parent >= 0
                             ? plan.bones[static_cast<size_t>(plan.bones[bone].parent)].node
                             : nullptr;
    std::vector<const aiNode*> chain;
    for (const aiNode* n = plan.bones[bone].node; n && n != stop; n = n->mParent)
        chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

struct CHAIN_SAMPLER
{
    std::vector<const aiNode*> nodes;
    std::vector<const aiNodeAnim*> channels; // per node, null without rotation keys
    DQUAT prefix;                            // the axes' rotation for a root bone, else identity
    DQUAT bindInverse;                       // the bone's bind rotation, inverted

    DQUAT At(double ticks) const
    {
        DQUAT r = prefix;
        for (size_t i = 0; i < nodes.size(); ++i)
            r = r * (channels[i] ? RotationAt(channels[i], ticks)
                                 : RotationOf(ToDouble(nodes[i]->mTransformation)));
        DQUAT q = bindInverse * r;
        q.Normalize();
        return q;
    }
};

bool MovesTranslation(const aiNodeAnim* channel, double scale)
{
    for (unsigned k = 1; k < channel->mNumPositionKeys; ++k)
        if ((ToDouble(channel->mPositionKeys[k].mValue) - ToDouble(channel->mPositionKeys[0].mValue))
                    .Length() *
                scale >
            kMovedDistance)
            return true;
    return false;
}

ANIM_ROT_KEY Key(double frame, const DQUAT& q)
{
    ANIM_ROT_KEY key;
    key.frame = static_cast<float>(frame);
    key.rotation = vec4(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                        static_cast<float>(q.w));
    return key;
}

// A clip of more than an hour, or one whose tracks hold one key each (a still pose stretched over the
// clip's length), is rarely what the file meant: a warning says so.
void WarnOfOddTiming(const aiAnimation& animation, const BUILT_CLIP& built,
                     std::vector<std::string>& warnings)
{
    char text[160];
    if (built.seconds > kLongClipSeconds)
    {
        std::snprintf(text, sizeof text,
                      "clip %s: %.1f s long (%d frames), over an hour; are its key times right?",
                      built.name.c_str(), built.seconds, built.clip.total_time);
        warnings.push_back(text);
    }
    unsigned most = 0;
    for (unsigned c = 0; c < animation.mNumChannels; ++c)
    {
        const aiNodeAnim* channel = animation.mChannels[c];
        most =
            std::max({most, channel->mNumRotationKeys, channel->mNumPositionKeys, channel->mNumScalingKeys});
    }
    if (animation.mNumChannels > 0 && most <= 1)
    {
        std::snprintf(text, sizeof text, "clip %s: one key per track, a still pose held for %.3f s",
                      built.name.c_str(), built.seconds);
        warnings.push_back(text);
    }
}

bool Identity(const DQUAT& q)
{
    return 1.0 - std::fabs(q.w) < kSameRotation;
}
} // namespace

double AnimationSeconds(const aiAnimation* animation)
{
    const double tps = animation->mTicksPerSecond > 0.0 ? animation->mTicksPerSecond : 25.0;
    return animation->mDuration > 0.0 ? animation->mDuration / tps : 0.0;
}

std::string ClipFileName(const std::string& baseName, const std::string& clipName)
{
    return baseName + "_" + clipName + ".xqa";
}

std::string ClipListName(const std::string& baseName)
{
    return baseName + ".clips";
}

std::string SafeName(const std::string& name, const std::string& fallback)
{
    std::string out;
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out.empty() ? fallback : out;
}

std::vector<BUILT_CLIP> BuildClips(const SOURCE_SCENE& source, const SKELETON_PLAN& plan,
                                   const BUILT_MODEL& model, std::vector<std::string>& warnings)
{
    std::vector<BUILT_CLIP> clips;
    std::set<std::string> names;
    const aiScene* scene = source.scene;
    const DQUAT axes = RotationOf(source.axes);
    for (unsigned a = 0; a < scene->mNumAnimations; ++a)
    {
        const aiAnimation* animation = scene->mAnimations[a];
        std::string name = SafeName(animation->mName.C_Str(), "clip" + std::to_string(a));
        if (!names.insert(name).second)
            names.insert(name += "_" + std::to_string(a));
        if (plan.bones.empty())
        {
            warnings.push_back("clip " + name + ": moves no bone (the model has no skeleton); not written");
            continue;
        }
        const double tps = animation->mTicksPerSecond > 0.0 ? animation->mTicksPerSecond : 25.0;
        BUILT_CLIP built;
        built.name = name;
        built.seconds = AnimationSeconds(animation);
        const int last = std::max(1, static_cast<int>(std::lround(built.seconds * kFramesPerSecond)));
        built.clip.total_time = last;

        for (size_t b = 0; b < plan.bones.size(); ++b)
        {
            CHAIN_SAMPLER sampler;
            sampler.nodes = Chain(plan, b);
            sampler.prefix = plan.bones[b].parent < 0 ? axes : DQUAT();
            sampler.bindInverse = Conjugate(model.bind_local[b]);
            std::set<double> keyTimes; // seconds
            for (const aiNode* n : sampler.nodes)
            {
                const aiNodeAnim* channel = ChannelOf(animation, n);
                if (channel && channel->mNumPositionKeys > 1 && MovesTranslation(channel, model.scale))
                    built.lost_translation = true;
                if (!channel || channel->mNumRotationKeys == 0)
                    channel = nullptr;
                sampler.channels.push_back(channel);
                if (channel)
                    for (unsigned k = 0; k < channel->mNumRotationKeys; ++k)
                        keyTimes.insert(channel->mRotationKeys[k].mTime / tps);
            }

            ANIM_BONE_BLOCK block;
            block.bone_id = static_cast<int32_t>(b);
            if (keyTimes.empty())
            {
                // Not animated: kept only when the source's rest pose differs from the bind pose.
                const DQUAT q = sampler.At(0.0);
                if (Identity(q))
                    continue;
                block.rotation_keys = {Key(0, q), Key(last, q)};
                built.clip.bones.push_back(block);
                continue;
            }
            // (frame, source time in seconds) pairs.
            std::vector<std::pair<int, double>> samples;
            const bool onFrames = std::all_of(keyTimes.begin(), keyTimes.end(),
                                              [](double t)
                                              {
                                                  const double f = t * kFramesPerSecond;
                                                  return std::fabs(f - std::round(f)) < kOnFrame;
                                              });
            if (onFrames)
            {
                std::set<int> frames{0, last};
                for (double t : keyTimes)
                    frames.insert(std::clamp(static_cast<int>(std::lround(t * kFramesPerSecond)), 0, last));
                for (int f : frames)
                {
                    double t = std::min(f / kFramesPerSecond, built.seconds);
                    for (double k : keyTimes)
                        if (std::lround(k * kFramesPerSecond) == f)
                            t = k;
                    samples.emplace_back(f, t);
                }
            }
            else
            {
                for (int f = 0; f <= last; ++f)
                    samples.emplace_back(f, std::min(f / kFramesPerSecond, built.seconds));
            }
            for (const auto& s : samples)
                block.rotation_keys.push_back(Key(s.first, sampler.At(s.second * tps)));
            // Where the source comes back to its first pose, the loop closes exactly.
            const DQUAT q0 = sampler.At(samples.front().second * tps);
            const DQUAT qn = sampler.At(samples.back().second * tps);
            if (1.0 - std::fabs(Dot(q0, qn)) < kSameRotation)
                block.rotation_keys.back().rotation = block.rotation_keys.front().rotation;
            built.clip.bones.push_back(std::move(block));
        }
        WarnOfOddTiming(*animation, built, warnings);
        if (built.lost_translation)
            warnings.push_back("clip " + name + ": translation keys dropped (clips hold rotations only)");
        clips.push_back(std::move(built));
    }
    return clips;
}
