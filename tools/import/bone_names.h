// The body part a bone's name stands for, across the common naming schemes of motion capture and
// character rigs (CMU's BVH and ASF names, Mixamo's, glTF samples', VRM's, Unreal's, Blender's,
// 3ds Max Biped's). Used by the retargeting to pair bones of two skeletons.
#pragma once

#include <string>

// The part as "hips", "spine1", "neck", "head" or, for a part that comes in pairs, "left_" or
// "right_" and the part ("left_upleg", "right_foot"); empty when the name is none the table knows.
// Namespace prefixes ("mixamorig:", "Bip01 "), case and separators do not count;
// the side is read from "Left"/"Right" at either end, "L_", "l.", "_l", ".L", " L " and the CMU
// single-letter prefix ("lfemur").
std::string BodyPartOfBone(const std::string& name);

// The part's leg bones: thigh, shin and foot, for the side given ("left" or "right").
std::string ThighPart(const std::string& side);
std::string ShinPart(const std::string& side);
std::string FootPart(const std::string& side);
// The part of the bone at the top of the legs and the spine.
constexpr const char* kHipsPart = "hips";
