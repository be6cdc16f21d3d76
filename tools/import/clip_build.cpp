// Keying the source's animations into bind-relative bone rotations and translations.
#include "tools/import/clip_build.h"

#include "tools/import/clip_sampler.h"
#include "tools/import/key_fit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

namespace
{
constexpr double kSamePosition = 1e-9; // model units: the same translation
constexpr double kLongClipSeconds = 3600.0;
// A bone whose translation strays from its bind translation by more than this share of the
// figure's height moves by translation; smaller offsets are rounding in the source.
constexpr double kMovedShareOfHeight = 1e-3;
// How closely the keys follow the source between its key times (far below what the eye sees).
constexpr double kRotationFitDegrees = 1e-3;
constexpr double kPositionFitShareOfHeight = 1e-5;
// Seconds: a segment shorter than this is not split, so the keys it adds are at least half of it apart.
constexpr double kFinestSpan = 1.0 / 120.0;
// A cubic spline bends faster than linear keys: its tracks are split down to a finer span, against
// a looser fit that still keeps playback well within a hundredth of a degree of the curve (so that
// a steep spline is not keyed at the finest span all along).
constexpr double kSplineRotationFitDegrees = 5e-3;
constexpr double kSplinePositionFitShareOfHeight = 5e-5;
constexpr double kFinestSplineSpan = 1.0 / 1920.0;
constexpr size_t kNamedBones = 3; // bones the clip's line names, the others only counted

ANIM_ROT_KEY RotationKey(double seconds, const DQUAT& q)
{
    ANIM_ROT_KEY key;
    key.frame = static_cast<float>(seconds * kClipFramesPerSecond);
    key.rotation = vec4(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                        static_cast<float>(q.w));
    return key;
}

ANIM_POS_KEY PositionKey(double seconds, const DVEC& p)
{
    ANIM_POS_KEY key;
    key.frame = static_cast<float>(seconds * kClipFramesPerSecond);
    key.position = vec(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    return key;
}

double DegreesBetween(const DQUAT& a, const DQUAT& b)
{
    return 2.0 * std::acos(std::min(1.0, std::fabs(Dot(a, b)))) * 180.0 / M_PI;
}

bool Identity(const DQUAT& q)
{
    return DegreesBetween(q, DQUAT()) < kRotationFitDegrees;
}

// A track's times: the clip's start and end and the source's key times between them, so that every
// track of the clip loops with the same period.
std::vector<double> TrackTimes(const std::vector<double>& sourceTimes, double end)
{
    std::vector<double> times{0.0};
    for (double t : sourceTimes)
        if (t > times.back() && t < end)
            times.push_back(t);
    times.push_back(end);
    return times;
}

} // namespace

std::vector<ANIM_ROT_KEY> FitRotationKeys(const std::vector<double>& sourceTimes, double end, bool spline,
                                          const std::function<DQUAT(double)>& at)
{
    std::vector<FIT_KEY<DQUAT>> keys;
    if (sourceTimes.empty())
    {
        const DQUAT rest = at(0.0);
        if (Identity(rest))
            return {};
        keys = {{0.0, rest}, {end, rest}};
    }
    else
    {
        const auto slerp = [](const DQUAT& a, const DQUAT& b, double u)
        {
            DQUAT out;
            DQUAT::Interpolate(out, a, b, u);
            out.Normalize();
            return out;
        };
        keys = FitKeys<DQUAT>(TrackTimes(sourceTimes, end), at, slerp, DegreesBetween,
                              spline ? KEY_FIT_LIMITS{kSplineRotationFitDegrees, kFinestSplineSpan}
                                     : KEY_FIT_LIMITS{kRotationFitDegrees, kFinestSpan});
    }
    std::vector<ANIM_ROT_KEY> out;
    for (const auto& k : keys)
        out.push_back(RotationKey(k.first, k.second));
    if (DegreesBetween(keys.front().second, keys.back().second) < kRotationFitDegrees)
        out.back().rotation = out.front().rotation;
    return out;
}

std::vector<ANIM_POS_KEY> FitPositionKeys(const std::vector<double>& sourceTimes, double end, double height,
                                          bool spline, const std::function<DVEC(double)>& at)
{
    const auto lerp = [](const DVEC& a, const DVEC& b, double u) { return a + (b - a) * u; };
    const auto distance = [](const DVEC& a, const DVEC& b) { return (a - b).Length(); };
    const std::vector<FIT_KEY<DVEC>> keys =
        FitKeys<DVEC>(TrackTimes(sourceTimes, end), at, lerp, distance,
                      spline ? KEY_FIT_LIMITS{kSplinePositionFitShareOfHeight * height, kFinestSplineSpan}
                             : KEY_FIT_LIMITS{kPositionFitShareOfHeight * height, kFinestSpan});
    const bool moves =
        std::any_of(keys.begin(), keys.end(),
                    [&](const FIT_KEY<DVEC>& k) { return k.second.Length() > kMovedShareOfHeight * height; });
    if (!moves)
        return {};
    std::vector<ANIM_POS_KEY> out;
    for (const auto& k : keys)
        out.push_back(PositionKey(k.first, k.second));
    if (distance(keys.front().second, keys.back().second) < kSamePosition)
        out.back().position = out.front().position;
    return out;
}

namespace
{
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

} // namespace

double AnimationSeconds(const aiAnimation* animation)
{
    // An animation of 250 ticks that names no rate lasts 250 / 25 = 10 seconds. BuildClips repeats
    // this fallback for its own tick conversion, so the two must change together.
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
    // Works byte by byte: "Run-2" becomes "Run_2". The cast keeps negative char values out of
    // isalnum, where they are undefined.
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out.empty() ? fallback : out;
}

std::string TranslationNote(const BUILT_CLIP& clip)
{
    const size_t count = clip.translated_bones.size();
    if (count == 0)
        return "no bone moves by translation";
    std::string names;
    for (size_t i = 0; i < std::min(count, kNamedBones); ++i)
        names += (i ? ", " : "") + clip.translated_bones[i];
    if (count > kNamedBones)
        names += ", ...";
    return std::to_string(count) + (count == 1 ? " bone moves" : " bones move") + " by translation (" +
           names + ")";
}

std::vector<BUILT_CLIP> BuildClips(const SOURCE_SCENE& source, const SKELETON_PLAN& plan,
                                   const BUILT_MODEL& model, std::vector<std::string>& warnings)
{
    std::vector<BUILT_CLIP> clips;
    std::set<std::string> names;
    const aiScene* scene = source.scene;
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
        BUILT_CLIP built;
        built.name = name;
        built.seconds = AnimationSeconds(animation);
        built.clip.total_time =
            std::max(1, static_cast<int>(std::lround(built.seconds * kClipFramesPerSecond)));
        // A clip of no length still spans a frame, so that its pose holds.
        const double end = built.seconds > 0.0 ? built.seconds : 1.0 / kClipFramesPerSecond;
        const CLIP_SAMPLER sampler(source, plan, model, *animation);
        for (size_t b = 0; b < plan.bones.size(); ++b)
        {
            ANIM_BONE_BLOCK block;
            block.bone_id = static_cast<int32_t>(b);
            block.rotation_keys = FitRotationKeys(sampler.RotationTimes(b), end, sampler.FollowsSpline(b),
                                                  [&](double t) { return sampler.Rotation(b, t); });
            block.position_keys =
                FitPositionKeys(sampler.PositionTimes(b), end, model.height, sampler.FollowsSpline(b),
                                [&](double t) { return sampler.Position(b, t); });
            if (!block.position_keys.empty())
                built.translated_bones.push_back(plan.bones[b].node->mName.C_Str());
            if (!block.rotation_keys.empty() || !block.position_keys.empty())
                built.clip.bones.push_back(std::move(block));
        }
        WarnOfOddTiming(*animation, built, warnings);
        clips.push_back(std::move(built));
    }
    return clips;
}
