// The per-frame pipeline of CAnimatedSkeleton against a plain scalar reference written from the
// described formulas: track clocks and end modes, segment search, slerp, the mixers' weight budget,
// the pose from the unit-length blend completed by the bind pose, world and skinning products. Long randomised runs with
// cross-fades, stops and replays on several channels; skinning matrices within 4 ulp per element.
#include "anim/animated_skeleton.h"
#include "support/per_instruction_set.h"
#include "anim/skeletal_animation.h"
#include "anim/skeleton_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

using namespace fixtures;

namespace
{
// ---- the reference, straight from the formulas ---------------------------------------------------
float RefSin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float RefAcos(float x)
{
    return static_cast<float>(std::acos(static_cast<double>(x)));
}
float RefDot(const vec4& a, const vec4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Blends from p to q along the shorter arc. The result has unit length only if both inputs do, and
// the mixing loop below passes in a p scaled by its weight, so the dot product is then not the
// cosine of the real angle.
vec4 RefSlerp(const vec4& p, vec4 q, float t)
{
    const vec4 sum(p.x + q.x, p.y + q.y, p.z + q.z, p.w + q.w);
    const vec4 diff(p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w);
    // The difference of the two squared lengths is four times dot(p, q), so this negates q exactly
    // when the rotations lie on opposite hemispheres. The comparison decides near-perpendicular
    // cases by its own rounding, so replacing it with a sign test on the dot could pick the other
    // arc.
    if (RefDot(sum, sum) < RefDot(diff, diff))
        q = vec4(-q.x, -q.y, -q.z, -q.w);
    const float c = RefDot(p, q);
    float kp = 1.0f - t, kq = t;
    // The float just below 1 is about 6e-8 away from it, so the linear weights are used only when
    // c rounds to 1 or more. That avoids dividing by sin(0) and taking the arc cosine of a value
    // above 1.
    if (1.0f - c > 1e-8f)
    {
        const float omega = RefAcos(c);
        const float s = RefSin(omega);
        kp = RefSin((1.0f - t) * omega) / s;
        kq = RefSin(t * omega) / s;
    }
    return vec4(kp * p.x + kq * q.x, kp * p.y + kq * q.y, kp * p.z + kq * q.z, kp * p.w + kq * q.w);
}

// Hamilton's product a * b.
vec4 RefQuatProduct(const vec4& a, const vec4& b)
{
    return vec4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

struct REF_KEY
{
    float time;
    vec4 value;
};

vec4 RefInterpolate(const vec4& a, const vec4& b, float u)
{
    return RefSlerp(a, b, u);
}
vec RefInterpolate(const vec& a, const vec& b, float u)
{
    return vec(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u);
}

// A track's value at t: the end keys' values outside them, else its kind's interpolation.
template <typename KEY> auto RefEvaluate(const std::vector<KEY>& keys, float t)
{
    size_t n = 0;
    while (n < keys.size() && !(t <= keys[n].time))
        ++n;
    if (n == keys.size())
        return keys.back().value;
    if (n == 0)
        return keys.front().value;
    const float u = (t - keys[n - 1].time) / (keys[n].time - keys[n - 1].time);
    return RefInterpolate(keys[n - 1].value, keys[n].value, u);
}

// Column-major: element 4 * j + i is row i, column j. The four terms are added from left to right,
// and changing that order can change the last bits that the ulp comparison sees.
mat4 RefProduct(const mat4& a, const mat4& b)
{
    mat4 r;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            r.m[4 * j + i] = a.m[i] * b.m[4 * j] + a.m[4 + i] * b.m[4 * j + 1] + a.m[8 + i] * b.m[4 * j + 2] +
                             a.m[12 + i] * b.m[4 * j + 3];
    return r;
}

// bind_local * T(position) * R(q / |q|) (without translation tracks the position is zero: position
// tracks do not run in mixed playback).
mat4 RefLocalPose(const mat4& bindLocal, vec4 q, const vec& position = vec(0.0f, 0.0f, 0.0f))
{
    const float d = RefDot(q, q);
    if (d > 0.0f && std::isfinite(d))
    {
        const float s = 1.0f / std::sqrt(d);
        q = vec4(q.x * s, q.y * s, q.z * s, q.w * s);
    }
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    mat4 m;
    m.m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m.m[4] = 2.0f * x * y - 2.0f * z * w;
    m.m[8] = 2.0f * x * z + 2.0f * y * w;
    m.m[1] = 2.0f * x * y + 2.0f * z * w;
    m.m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m.m[9] = 2.0f * y * z - 2.0f * x * w;
    m.m[2] = 2.0f * x * z - 2.0f * y * w;
    m.m[6] = 2.0f * y * z + 2.0f * x * w;
    m.m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    return RefProduct(bindLocal, m);
}

// One rotation track: its keys (as the reader restores them), clock and state.
struct REF_TRACK
{
    int clip = 0;
    std::vector<REF_KEY> keys;
    float time = 0.0f;
    bool finished = false;
};

struct REF_POSITION_KEY
{
    float time;
    vec value;
};

// One position track: linear between its keys.
struct REF_POSITION_TRACK
{
    int clip = 0;
    std::vector<REF_POSITION_KEY> keys;
    float time = 0.0f;
    bool finished = false;
};


// Maps the bits of a float to an integer so that neighbouring floats get neighbouring integers
// across zero as well. Both zeros map to 0, the smallest negative denormal to -1, and 1.0f and the
// next float above it differ by 1.
int64_t Ordered(float f)
{
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? -static_cast<int64_t>(i & 0x7fffffff) : i;
}
int64_t UlpDistance(float a, float b)
{
    return std::llabs(Ordered(a) - Ordered(b));
}

vec4 RandomRotation(std::mt19937& rng)
{
    std::normal_distribution<float> n(0.0f, 1.0f);
    vec4 q(n(rng), n(rng), n(rng), n(rng));
    const float len = std::sqrt(RefDot(q, q));
    return vec4(q.x / len, q.y / len, q.z / len, q.w / len);
}
} // namespace

namespace
{
// One randomised run: clips on the given channels (clips on channel 0 animate every bone, the others
// every third), frames of random length with random plays, stops and replays; with masks, the
// channels' per-bone masks set, changed and removed now and then (a clip's weight on bone b is its
// channel's weight times the mask's value for b); with additive, channels turned additive and plain
// again now and then (the additive clips' difference from their own first frame, or from clip 0's,
// blended linearly from the identity by the weight, after the pose rotation of the other clips'
// blend).
void ExpectRunMatchesTheReference(const std::vector<int>& channelOf, unsigned seed, int frames, bool masks = false,
                                  bool additive = false, bool translations = false)
{
    TempDir dir;
    std::mt19937 rng(seed);
    const int clips = static_cast<int>(channelOf.size());
    constexpr int kBones = 12;
    std::vector<BONE_RECORD> bones;
    for (int b = 0; b < kBones; ++b)
        bones.push_back({"b" + std::to_string(b), b == 0 ? -1 : (b < 6 ? b - 1 : (b % 3 == 0 ? 1 : b - 1)),
                         vec(0.5f * static_cast<float>(b % 3), 2.0f, 0.25f), RandomRotation(rng)});
    CBinaryWriter w;
    WriteBoneRecords(w, bones);
    ASSERT_TRUE(w.SaveTo("bones.bin"));
    CMemFile f("bones.bin");
    CAnimatedSkeleton s(f, kBones);
    const CSkeleton& sk = s.GetSkeleton();

    // Key times with repeats, keys repeated (nearly equal rotations) and keys of either sign.
    std::vector<REF_TRACK> tracks;
    std::vector<std::vector<int>> inputsOf(kBones);       // track indices per bone, in mixer order
    std::vector<REF_POSITION_TRACK> positionTracks;
    std::vector<std::vector<int>> positionsOf(kBones); // position track indices per bone
    std::vector<int> entryOf(static_cast<size_t>(clips)); // the clip's entry in its channel
    for (int c = 0; c < clips; ++c)
    {
        for (int d = 0; d < c; ++d)
            entryOf[static_cast<size_t>(c)] +=
                channelOf[static_cast<size_t>(d)] == channelOf[static_cast<size_t>(c)];
        ANIM_CLIP clip;
        for (int b = 0; b < kBones; ++b)
        {
            if (channelOf[static_cast<size_t>(c)] > 0 && (b + c) % 3 != 0)
                continue;
            ANIM_BONE_BLOCK block;
            block.bone_id = b;
            REF_TRACK track;
            track.clip = c;
            const int keys = 2 + static_cast<int>(rng() % 8);
            float frame = 0.0f;
            vec4 q = RandomRotation(rng);
            REF_POSITION_TRACK moves;
            moves.clip = c;
            const bool moved = translations && (b + c) % 2 == 0;
            for (int k = 0; k < keys; ++k)
            {
                if (k > 0)
                    frame += static_cast<float>(rng() % 4 == 0 ? 0 : 1 + rng() % 20);
                if (rng() % 5 != 0)
                    q = RandomRotation(rng);
                block.rotation_keys.push_back({frame, q});
                const vec stored = StoredRotation(q);
                track.keys.push_back({frame / 30.0f, QuatFromXYZ(stored.x, stored.y, stored.z)});
                if (moved)
                {
                    const vec at(RandomRotation(rng).x * 5.0f, RandomRotation(rng).y * 5.0f, RandomRotation(rng).z * 5.0f);
                    block.position_keys.push_back({frame, at});
                    moves.keys.push_back({frame / 30.0f, at});
                }
            }
            clip.bones.push_back(block);
            tracks.push_back(track);
            if (moved)
            {
                positionsOf[static_cast<size_t>(b)].push_back(static_cast<int>(positionTracks.size()));
                positionTracks.push_back(moves);
            }
        }
        const std::string name = "clip" + std::to_string(c) + ".xqa";
        ASSERT_TRUE(SaveAnimation(name.c_str(), clip));
        s.AddAnimation(name, channelOf[static_cast<size_t>(c)]);
    }
    s.GetAnimation(3)->SetEndMode(CController::STOP); // its tracks finish and stop writing
    // The clips' entries are in block order, as the reference tracks were made.
    for (size_t t = 0, nth = 0; t < tracks.size(); ++t)
    {
        nth = t > 0 && tracks[t - 1].clip == tracks[t].clip ? nth + 1 : 0;
        const auto& entries = s.GetAnimation(tracks[t].clip)->GetBonesKeyframed();
        ASSERT_LT(nth, entries.size());
        ASSERT_EQ(entries[nth].rot_graph->GetNodes().size(), tracks[t].keys.size());
        inputsOf[static_cast<size_t>(sk.GetBoneIndex(entries[nth].bone))].push_back(static_cast<int>(t));
    }
    for (auto& list : positionsOf) // descending channel, equal channels in the order added
        std::stable_sort(list.begin(), list.end(),
                         [&](int a, int b)
                         {
                             return channelOf[static_cast<size_t>(positionTracks[static_cast<size_t>(a)].clip)] >
                                    channelOf[static_cast<size_t>(positionTracks[static_cast<size_t>(b)].clip)];
                         });
    s.SetTranslationTracks(translations);
    std::vector<vec> position(kBones, vec(0.0f, 0.0f, 0.0f));
    for (auto& list : inputsOf) // descending channel, equal channels in the order added
        std::stable_sort(list.begin(), list.end(),
                         [&](int a, int b)
                         {
                             return channelOf[static_cast<size_t>(tracks[static_cast<size_t>(a)].clip)] >
                                    channelOf[static_cast<size_t>(tracks[static_cast<size_t>(b)].clip)];
                         });

    std::vector<vec4> rotation(kBones), result(kBones);
    for (int b = 0; b < kBones; ++b)
        rotation[static_cast<size_t>(b)] = sk.GetBone(b)->Rotation();
    std::vector<std::vector<float>> maskOf(CAnimatedSkeleton::kChannelCount);
    const auto weightOf = [&](int clip, size_t bone)
    {
        const int channel = channelOf[static_cast<size_t>(clip)];
        const float w = s.GetChannel(channel)->GetWeight(entryOf[static_cast<size_t>(clip)]);
        const std::vector<float>& mask = maskOf[static_cast<size_t>(channel)];
        return mask.empty() ? w : w * mask[bone];
    };

    // Per channel: additive, and whether from clip 0's first frame on the bones clip 0 animates.
    std::vector<bool> additiveOf(CAnimatedSkeleton::kChannelCount), fromClip0(CAnimatedSkeleton::kChannelCount);
    const auto referenceOf = [&](const REF_TRACK& t, size_t bone)
    {
        const int channel = channelOf[static_cast<size_t>(t.clip)];
        if (fromClip0[static_cast<size_t>(channel)])
            for (int ti : inputsOf[bone])
                if (tracks[static_cast<size_t>(ti)].clip == 0)
                    return tracks[static_cast<size_t>(ti)].keys.front().value;
        return t.keys.front().value;
    };

    s.PlayAnimation(0);
    s.PlayAnimation(1);
    std::uniform_real_distribution<float> dtOf(0.004f, 0.04f);
    int64_t worst = 0;
    int64_t differing = 0;
    for (int frame = 0; frame < frames; ++frame)
    {
        const unsigned r = rng() % 1000;
        if (r < 30)
            s.PlayAnimation(static_cast<int>(rng() % static_cast<unsigned>(clips)));
        else if (r < 40)
            s.StopChannel(channelOf[rng() % channelOf.size()]);
        else if (masks && r >= 45 && r < 60)
        {
            const int channel = channelOf[rng() % channelOf.size()];
            std::vector<float> mask;
            if (r % 4 == 0)
                mask = sk.BranchMask("b" + std::to_string(rng() % kBones), 0.5f + 0.5f * static_cast<float>(r % 2));
            else if (r % 4 != 1) // r % 4 == 1: the mask goes
                for (int b = 0; b < kBones; ++b)
                {
                    const float values[] = {0.0f, 0.3f, 1.0f, static_cast<float>(rng() % 1000) / 1000.0f};
                    mask.push_back(values[rng() % 4]);
                }
            ASSERT_TRUE(s.SetChannelMask(channel, mask));
            maskOf[static_cast<size_t>(channel)] = mask;
        }
        else if (additive && r >= 60 && r < 75)
        {
            const int channel = channelOf[rng() % channelOf.size()];
            const bool on = r % 3 != 0, clip0 = r % 2 == 0;
            ASSERT_TRUE(s.SetChannelAdditive(channel, on, clip0 ? 0 : -1));
            additiveOf[static_cast<size_t>(channel)] = on;
            fromClip0[static_cast<size_t>(channel)] = on && clip0;
        }
        else if (r < 45)
        {
            const int c = static_cast<int>(rng() % static_cast<unsigned>(clips)); // a replay from the start
            s.GetAnimation(c)->Reset(true);
            s.GetAnimation(c)->SetState(CController::WAITING); // as its channel keeps it
            for (REF_TRACK& t : tracks)
                if (t.clip == c)
                {
                    t.time = 0.0f;
                    t.finished = false;
                }
            for (REF_POSITION_TRACK& t : positionTracks)
                if (t.clip == c)
                {
                    t.time = 0.0f;
                    t.finished = false;
                }
        }
        const float dt = dtOf(rng);
        s.Update(dt);

        std::vector<mat4> world(kBones);
        for (int b = 0; b < kBones; ++b)
        {
            const size_t bi = static_cast<size_t>(b);
            const auto isAdditive = [&](int ti)
            { return additiveOf[static_cast<size_t>(channelOf[static_cast<size_t>(tracks[static_cast<size_t>(ti)].clip)])]; };
            // A track's clock step; false when it writes nothing (it finished).
            const auto step = [&](auto& t)
            {
                if (t.finished)
                    return false;
                t.time += dt * 1.0f;
                if (t.keys.back().time < t.time)
                {
                    if (t.clip == 3)
                    {
                        t.finished = true;
                        return false;
                    }
                    t.time = 0.0f;
                }
                return true;
            };
            // The position: the same budget walk, linear, then the additive differences.
            if (translations && !positionsOf[bi].empty())
            {
                float left = 1.0f;
                bool any = false;
                vec sum(0.0f, 0.0f, 0.0f);
                std::vector<int> additiveTracks;
                for (int pi : positionsOf[bi])
                {
                    REF_POSITION_TRACK& t = positionTracks[static_cast<size_t>(pi)];
                    if (additiveOf[static_cast<size_t>(channelOf[static_cast<size_t>(t.clip)])])
                    {
                        additiveTracks.push_back(pi);
                        continue;
                    }
                    if (!(left >= 0.0f))
                        continue;
                    const float wt = weightOf(t.clip, bi);
                    const float e = left - wt >= 0.0f ? wt : left;
                    left -= wt;
                    if (!(wt > 0.0f))
                        continue;
                    if (step(t))
                        position[bi] = RefEvaluate(t.keys, t.time);
                    sum = any ? sum + position[bi] * e : position[bi] * e;
                    any = true;
                }
                vec at = any ? sum : vec(0.0f, 0.0f, 0.0f);
                for (int pi : additiveTracks)
                {
                    REF_POSITION_TRACK& t = positionTracks[static_cast<size_t>(pi)];
                    const float wt = weightOf(t.clip, bi);
                    if (!(wt > 0.0f))
                        continue;
                    const vec ref = t.keys.front().value;
                    const vec value = step(t) ? RefEvaluate(t.keys, t.time) : ref;
                    at = at + (value - ref) * wt;
                }
                position[bi] = at;
            }
            float remaining = 1.0f;
            bool first = true;
            for (int ti : inputsOf[bi])
            {
                if (!(remaining >= 0.0f))
                    break;
                if (isAdditive(ti))
                    continue;
                REF_TRACK& t = tracks[static_cast<size_t>(ti)];
                const float wt = weightOf(t.clip, bi);
                const float e = remaining - wt >= 0.0f ? wt : remaining;
                remaining -= wt;
                if (!(wt > 0.0f))
                    continue;
                if (step(t))
                    rotation[bi] = RefEvaluate(t.keys, t.time);
                result[bi] = first ? rotation[bi] * e : RefSlerp(result[bi], rotation[bi], e);
                first = false;
            }
            if (!first)
                rotation[bi] = result[bi];
            // The pose: the budget left unspent goes to the identity (on the blend's side of the arc);
            // with no contributing input, the bind pose.
            vec4 poseRotation(0.0f, 0.0f, 0.0f, 1.0f);
            if (!first)
            {
                poseRotation = result[bi];
                const float unspent = remaining > 0.0f ? remaining : 0.0f;
                if (unspent > 0.0f)
                    poseRotation.w += poseRotation.w < 0.0f ? -unspent : unspent;
            }
            // The additive clips, in the mixer's order: each contributing one's value (its reference
            // when it writes nothing) as a difference from its reference, blended from the identity.
            for (int ti : inputsOf[bi])
            {
                REF_TRACK& t = tracks[static_cast<size_t>(ti)];
                const float wt = weightOf(t.clip, bi);
                if (!isAdditive(ti) || !(wt > 0.0f))
                    continue;
                const vec4 ref = referenceOf(t, bi);
                const vec4 value = step(t) ? RefEvaluate(t.keys, t.time) : ref;
                vec4 d = RefQuatProduct(vec4(-ref.x, -ref.y, -ref.z, ref.w), value);
                if (d.w < 0.0f) // the identity's side of the arc
                    d = vec4(-d.x, -d.y, -d.z, -d.w);
                const vec4 scaled(wt * d.x, wt * d.y, wt * d.z, (1.0f - wt) + wt * d.w);
                poseRotation = RefQuatProduct(poseRotation, scaled);
            }
            const CBone* bone = sk.GetBone(b);
            const mat4 local =
                inputsOf[bi].empty() ? bone->BindLocal() : RefLocalPose(bone->BindLocal(), poseRotation, position[bi]);
            const int parent = bones[bi].parent;
            world[bi] = parent < 0 ? local : RefProduct(world[static_cast<size_t>(parent)], local);
            const mat4 skin = RefProduct(world[bi], bone->InverseBind());

            const mat4& got = s.GetSkinningMatrices()[b];
            for (int i = 0; i < 16; ++i)
            {
                const int64_t d = UlpDistance(got.m[i], skin.m[i]);
                worst = std::max(worst, d);
                differing += d != 0 ? 1 : 0;
                ASSERT_LE(d, 4) << "frame " << frame << " bone " << b << " element " << i << ": " << got.m[i]
                                << " vs " << skin.m[i];
            }
            for (int i = 0; i < 4; ++i)
                ASSERT_LE(UlpDistance((&bone->Rotation().x)[i], (&rotation[bi].x)[i]), 4)
                    << "frame " << frame << " bone " << b;
        }
    }
    ::testing::Test::RecordProperty("worst_ulp", static_cast<int>(worst));
    ::testing::Test::RecordProperty("elements_differing", static_cast<int>(differing));
    std::printf("skinning elements compared: worst %lld ulp, %lld differing\n", static_cast<long long>(worst),
                static_cast<long long>(differing));
}
} // namespace

// Under every instruction set (each path of the products and sines).
class AnimationReferencePerSet : public PerInstructionSet
{
};

TEST_P(AnimationReferencePerSet, RandomisedPlaybackMatchesTheFormulas)
{
    // Six clips on channels 0, 0, 2, 2, 5, 5: cross-fades, overrides and fade-outs together.
    ExpectRunMatchesTheReference({0, 0, 2, 2, 5, 5}, 1357u, 3000);
}

TEST_P(AnimationReferencePerSet, BonesWithManyInputsMatchTheFormulas)
{
    // Seventy clips on one channel: more inputs per bone than the batched pass takes at once, and
    // many clips fading out together (long chains of slerps).
    ExpectRunMatchesTheReference(std::vector<int>(70, 0), 2468u, 400);
}

TEST_P(AnimationReferencePerSet, MaskedChannelsMatchTheFormulas)
{
    ExpectRunMatchesTheReference({0, 0, 2, 2, 5, 5}, 97531u, 3000, true);
    ExpectRunMatchesTheReference(std::vector<int>(20, 0), 8642u, 400, true);
}

TEST_P(AnimationReferencePerSet, AdditiveChannelsMatchTheFormulas)
{
    ExpectRunMatchesTheReference({0, 0, 2, 2, 5, 5}, 4711u, 3000, true, true);
    ExpectRunMatchesTheReference(std::vector<int>(20, 0), 1812u, 400, false, true);
}

TEST_P(AnimationReferencePerSet, TranslationTracksMatchTheFormulas)
{
    ExpectRunMatchesTheReference({0, 0, 2, 2, 5, 5}, 2718u, 3000, true, true, true);
    ExpectRunMatchesTheReference(std::vector<int>(20, 0), 3141u, 400, false, false, true);
}

INSTANTIATE_TEST_SUITE_P(EverySet, AnimationReferencePerSet, ::testing::ValuesIn(kInstructionSets),
                         InstructionSetParamName);
