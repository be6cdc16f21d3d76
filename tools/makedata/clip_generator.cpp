// Procedural motion of the humanoid. Angles are in degrees about the model axes of the bind pose
// (X points to the character's left, Y up, Z forward): a negative X rotation swings a hanging limb
// forward, a positive one bends a knee; Y turns, Z rolls.
#include "tools/makedata/clip_generator.h"

#include "tools/makedata/humanoid_rig.h"
#include "tools/makedata/quat_util.h"

#include <cmath>
#include <functional>

namespace
{
using POSE_FN = std::function<vec4(int bone, float phase)>;

float Cos(float cycles)
{
    return std::cos(2.0f * kPi * cycles);
}
float Sin(float cycles)
{
    return std::sin(2.0f * kPi * cycles);
}

vec4 Euler(float x, float y, float z)
{
    return QuatEulerXYZ(x, y, z);
}

// Leg bones of one side with the side's own phase; flexion angles positive forward / bent.
struct LEG_ANGLES
{
    float hip, knee, ankle, toe, hipRoll;
};

vec4 LegRotation(int bone, const LEG_ANGLES& a, bool left)
{
    if (bone == kThighL || bone == kThighR)
        return Euler(-a.hip, 0, left ? a.hipRoll : -a.hipRoll);
    if (bone == kCalfL || bone == kCalfR)
        return Euler(a.knee, 0, 0);
    if (bone == kFootL || bone == kFootR)
        return Euler(-a.ankle, 0, 0);
    return Euler(-a.toe, 0, 0);
}

bool IsLeftLeg(int bone)
{
    return bone >= kThighL && bone <= kToeL;
}
bool IsRightLeg(int bone)
{
    return bone >= kThighR && bone <= kToeR;
}

LEG_ANGLES WalkLeg(float p)
{
    LEG_ANGLES a;
    a.hip = 4.0f + 21.0f * Cos(p - 0.04f);
    a.knee = 5.0f + 14.0f * CyclicBump(p, 0.13f, 0.14f) + 56.0f * CyclicBump(p, 0.72f, 0.2f);
    a.ankle = 6.0f * CyclicBump(p, 0.42f, 0.2f) - 18.0f * CyclicBump(p, 0.62f, 0.1f) +
              6.0f * CyclicBump(p, 0.85f, 0.15f);
    a.toe = 24.0f * CyclicBump(p, 0.58f, 0.09f);
    a.hipRoll = 0.0f;
    return a;
}

LEG_ANGLES RunLeg(float p)
{
    LEG_ANGLES a;
    a.hip = 12.0f + 33.0f * Cos(p - 0.1f);
    a.knee = 10.0f + 22.0f * CyclicBump(p, 0.14f, 0.12f) + 92.0f * CyclicBump(p, 0.66f, 0.24f);
    a.ankle = 10.0f * CyclicBump(p, 0.16f, 0.1f) - 26.0f * CyclicBump(p, 0.38f, 0.1f) +
              8.0f * CyclicBump(p, 0.8f, 0.15f);
    a.toe = 20.0f * CyclicBump(p, 0.35f, 0.08f);
    a.hipRoll = 0.0f;
    return a;
}

// Arms: forward swing and elbow bend (degrees), spread away from the body.
vec4 ArmRotation(int bone, float swing, float elbow, float spread, float shrug)
{
    const bool left = bone == kClavicleL || bone == kUpperArmL || bone == kForearmL || bone == kHandL;
    const float side = left ? 1.0f : -1.0f;
    switch (bone)
    {
    case kClavicleL:
    case kClavicleR:
        return Euler(0, 0, side * shrug);
    case kUpperArmL:
    case kUpperArmR:
        return Euler(-swing, 0, side * spread);
    case kForearmL:
    case kForearmR:
        return Euler(-elbow, side * -10.0f, 0);
    default:
        return Euler(-6.0f, 0, side * 4.0f);
    }
}

vec4 WalkPose(int bone, float phase)
{
    const float turn = Cos(phase); // +1 when the left leg is forward
    if (IsLeftLeg(bone))
        return LegRotation(bone, WalkLeg(phase), true);
    if (IsRightLeg(bone))
        return LegRotation(bone, WalkLeg(phase + 0.5f), false);
    switch (bone)
    {
    case kPelvis:
        return Euler(3.0f, -5.0f * turn, 3.0f * Sin(phase));
    case kSpine1:
        return Euler(1.0f, 2.5f * turn, -1.5f * Sin(phase));
    case kSpine2:
        return Euler(0.5f, 2.5f * turn, -1.0f * Sin(phase));
    case kChest:
        return Euler(-1.0f + 1.0f * Cos(2.0f * phase), 2.0f * turn, -0.5f * Sin(phase));
    case kNeck:
        return Euler(-1.5f, -1.0f * turn, 0.5f * Sin(phase));
    case kHead:
        return Euler(-1.0f + 1.0f * Cos(2.0f * phase), -1.0f * turn, 0.5f * Sin(phase));
    default:
        break;
    }
    // Each arm swings against the leg of its own side.
    const bool left = bone == kClavicleL || bone == kUpperArmL || bone == kForearmL || bone == kHandL;
    const float c = Cos(phase + (left ? 0.5f : 0.0f));
    return ArmRotation(bone, 2.0f + 17.0f * c, 14.0f + 10.0f * (0.5f + 0.5f * c), 5.0f, 0.0f);
}

vec4 RunPose(int bone, float phase)
{
    const float turn = Cos(phase);
    if (IsLeftLeg(bone))
        return LegRotation(bone, RunLeg(phase), true);
    if (IsRightLeg(bone))
        return LegRotation(bone, RunLeg(phase + 0.5f), false);
    switch (bone)
    {
    case kPelvis:
        return Euler(6.0f, -8.0f * turn, 4.0f * Sin(phase));
    case kSpine1:
        return Euler(6.0f, 4.0f * turn, -2.0f * Sin(phase));
    case kSpine2:
        return Euler(5.0f, 4.0f * turn, -1.5f * Sin(phase));
    case kChest:
        return Euler(2.0f + 1.5f * Cos(2.0f * phase), 3.0f * turn, -1.0f * Sin(phase));
    case kNeck:
        return Euler(-9.0f, -1.5f * turn, 1.0f * Sin(phase));
    case kHead:
        return Euler(-9.0f + 1.5f * Cos(2.0f * phase), -1.5f * turn, 0.5f * Sin(phase));
    default:
        break;
    }
    const bool left = bone == kClavicleL || bone == kUpperArmL || bone == kForearmL || bone == kHandL;
    const float c = Cos(phase + (left ? 0.5f : 0.0f));
    if (bone == kHandL || bone == kHandR)
        return Euler(-15.0f, 0, left ? 6.0f : -6.0f);
    return ArmRotation(bone, 2.0f + 38.0f * c, 72.0f + 12.0f * c, 10.0f, 2.0f);
}

vec4 IdlePose(int bone, float phase)
{
    // Weight moves from leg to leg once per cycle; breath twice per cycle.
    const float shift = Sin(phase);
    const float breath = Sin(2.0f * phase);
    switch (bone)
    {
    case kPelvis:
        return Euler(1.0f, 2.0f * Sin(phase + 0.1f), 2.5f * shift);
    case kSpine1:
        return Euler(0.5f + 0.4f * breath, 0, -1.2f * shift);
    case kSpine2:
        return Euler(-0.6f * breath, 0, -0.8f * shift);
    case kChest:
        return Euler(-1.2f * breath, -1.0f * Sin(phase + 0.1f), -0.4f * shift);
    case kNeck:
        return Euler(0.5f * breath, 3.0f * Sin(phase + 0.35f), 0.6f * shift);
    case kHead:
        return Euler(-1.5f + 1.5f * Sin(2.0f * phase + 0.2f), 6.0f * Sin(phase + 0.35f), 0.4f * shift);
    // The legs stay under the body: the thighs roll against the pelvis, the unloaded knee bends.
    case kThighL:
        return Euler(-2.0f - 2.0f * std::fmax(0.0f, -shift), 0, -2.5f * shift);
    case kThighR:
        return Euler(-2.0f - 2.0f * std::fmax(0.0f, shift), 0, -2.5f * shift);
    case kCalfL:
        return Euler(3.0f + 5.0f * std::fmax(0.0f, -shift), 0, 0);
    case kCalfR:
        return Euler(3.0f + 5.0f * std::fmax(0.0f, shift), 0, 0);
    case kFootL:
        return Euler(-1.0f - 3.0f * std::fmax(0.0f, -shift), 0, 0);
    case kFootR:
        return Euler(-1.0f - 3.0f * std::fmax(0.0f, shift), 0, 0);
    case kToeL:
    case kToeR:
        return Euler(0, 0, 0);
    default:
        break;
    }
    const bool left = bone == kClavicleL || bone == kUpperArmL || bone == kForearmL || bone == kHandL;
    const float sway = 1.5f * Sin(phase + (left ? 0.25f : 0.75f));
    return ArmRotation(bone, 3.0f + sway, 10.0f + 2.0f * breath, 4.0f + 0.8f * breath, 1.2f * breath);
}

// The right arm raised to the side with the forearm up, waving four times per cycle.
vec4 HelloPose(int bone, float phase)
{
    const float wave = Sin(4.0f * phase);
    switch (bone)
    {
    case kClavicleR:
        return Euler(0, 0, -12.0f);
    case kUpperArmR:
        // Twist the arm about its own axis first, so the elbow bends upwards, then raise it
        // sideways above the horizontal and bring it a little forward.
        return QuatNormalize(QuatProduct(QuatAxisAngle(vec(0, 1, 0), 22.0f),
                                         QuatProduct(QuatAxisAngle(vec(0, 0, 1), -100.0f + 3.0f * wave),
                                                     QuatAxisAngle(vec(0, 1, 0), -90.0f))));
    case kForearmR:
        return Euler(-(92.0f + 24.0f * wave), 0, 0);
    case kHandR:
        return Euler(-12.0f * Sin(4.0f * phase - 0.12f), 0, 0);
    default:
        return vec4(0, 0, 0, 1);
    }
}

struct CLIP_DEF
{
    const char* file;
    int frames; // cycle length at 30 frames per second
    POSE_FN pose;
};

const CLIP_DEF& Def(int clip)
{
    static const CLIP_DEF kDefs[kHumanoidClipCount] = {
        {"walk.xqa", 30, WalkPose},
        {"run.xqa", 20, RunPose},
        {"idle1.xqa", 120, IdlePose},
        {"hello.xqa", 60, HelloPose},
    };
    return kDefs[clip];
}
} // namespace

const char* HumanoidClipFile(int clip)
{
    return Def(clip).file;
}

ANIM_CLIP BuildHumanoidClip(int clip)
{
    const CLIP_DEF& def = Def(clip);
    ANIM_CLIP out;
    out.total_time = def.frames;
    for (int bone = 0; bone < kHumanoidBoneCount; ++bone)
    {
        if (clip == kClipHello && !(bone >= kClavicleR && bone <= kHandR))
            continue;
        ANIM_BONE_BLOCK block;
        block.bone_id = bone;
        for (int f = 0; f <= def.frames; ++f)
        {
            ANIM_ROT_KEY key;
            key.frame = static_cast<float>(f);
            // The closing key repeats the first exactly, so the loop has no seam.
            const int g = f == def.frames ? 0 : f;
            key.rotation = QuatNegativeW(QuatNormalize(def.pose(bone, static_cast<float>(g) / def.frames)));
            block.rotation_keys.push_back(key);
        }
        out.bones.push_back(block);
    }
    return out;
}
