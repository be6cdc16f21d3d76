// The humanoid's skeleton: bone numbers, names, parents and bind positions (model space, centimetres,
// Y up, facing +Z, the character's left on +X). Shared by the humanoid mesh and its clips.
// Every bind rotation is the identity, so clip rotations act about the model axes of the bind pose.
#pragma once

#include "math/vec.h"
#include "tools/writers/skeleton_writer.h"

#include <vector>

enum HUMANOID_BONE
{
    kPelvis,
    kSpine1,
    kSpine2,
    kChest,
    kNeck,
    kHead,
    kClavicleL,
    kUpperArmL,
    kForearmL,
    kHandL,
    kClavicleR,
    kUpperArmR,
    kForearmR,
    kHandR,
    kThighL,
    kCalfL,
    kFootL,
    kToeL,
    kThighR,
    kCalfR,
    kFootR,
    kToeR,
    kHumanoidBoneCount
};

// Bind position of a bone's joint in model space.
vec HumanoidJoint(int bone);
// Parent bone, -1 for the pelvis.
int HumanoidParent(int bone);
// The bone records in bone order: names, parents, positions relative to the parent, identity rotations.
std::vector<BONE_RECORD> HumanoidBones();
