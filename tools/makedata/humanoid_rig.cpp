// Joint positions of the humanoid (about 180 tall, feet on y = 0).
#include "tools/makedata/humanoid_rig.h"

namespace
{
struct JOINT
{
    const char* name;
    // Index into kJoints, -1 for the root.
    int parent;
    vec position; // model space
};

// Rows stand in HUMANOID_BONE order, because the enum values index this table and name the
// parents. A missing row would still compile and leave an entry with a null name and parent 0.
const JOINT kJoints[kHumanoidBoneCount] = {
    {"pelvis", -1, vec(0, 94, 0)},
    {"spine1", kPelvis, vec(0, 104, 0)},
    {"spine2", kSpine1, vec(0, 116, 0.5f)},
    {"chest", kSpine2, vec(0, 128, 0.5f)},
    {"neck", kChest, vec(0, 150, -0.5f)},
    {"head", kNeck, vec(0, 160, 0.5f)},
    {"clavicle_l", kChest, vec(3, 145, 0)},
    {"upperarm_l", kClavicleL, vec(18.5f, 144, -0.5f)},
    {"forearm_l", kUpperArmL, vec(20.5f, 115, -1.0f)},
    {"hand_l", kForearmL, vec(22.0f, 89, 0.5f)},
    {"clavicle_r", kChest, vec(-3, 145, 0)},
    {"upperarm_r", kClavicleR, vec(-18.5f, 144, -0.5f)},
    {"forearm_r", kUpperArmR, vec(-20.5f, 115, -1.0f)},
    {"hand_r", kForearmR, vec(-22.0f, 89, 0.5f)},
    {"thigh_l", kPelvis, vec(9, 91, 0)},
    {"calf_l", kThighL, vec(9.5f, 50, 0.5f)},
    {"foot_l", kCalfL, vec(10, 8, -1)},
    {"toe_l", kFootL, vec(10.5f, 2, 13)},
    {"thigh_r", kPelvis, vec(-9, 91, 0)},
    {"calf_r", kThighR, vec(-9.5f, 50, 0.5f)},
    {"foot_r", kCalfR, vec(-10, 8, -1)},
    {"toe_r", kFootR, vec(-10.5f, 2, 13)},
};
} // namespace

// bone is not checked; it must lie in 0 to kHumanoidBoneCount - 1, so the -1 that HumanoidParent
// gives for the pelvis must not be passed on.
vec HumanoidJoint(int bone)
{
    return kJoints[bone].position;
}

int HumanoidParent(int bone)
{
    return kJoints[bone].parent;
}

std::vector<BONE_RECORD> HumanoidBones()
{
    std::vector<BONE_RECORD> bones;
    for (int i = 0; i < kHumanoidBoneCount; ++i)
    {
        BONE_RECORD b;
        b.name = kJoints[i].name;
        b.parent = kJoints[i].parent;
        // Plain subtraction is enough because no bind rotation turns the parent's axes. For
        // forearm_l, (20.5, 115, -1) - (18.5, 144, -0.5) = (2, -29, -0.5).
        b.position = kJoints[i].parent < 0 ? kJoints[i].position
                                           : kJoints[i].position - kJoints[kJoints[i].parent].position;
        bones.push_back(b);
    }
    return bones;
}
