// The skinned humanoid "mocap2": a low-polygon figure about 180 tall facing +Z, lofted along its
// skeleton with smooth weights at every joint, and its clothing texture. Used by makedata.
#pragma once

#include "tools/makedata/gen_image.h"
#include "tools/makedata/gen_model.h"

#include <string>

// Texture file of the humanoid (in the texture folder).
constexpr const char* kHumanoidTexture = "mocap2_body.tga";

// Fills model with one skinned mesh, one material and the skeleton of humanoid_rig.h.
void BuildHumanoid(GEN_MODEL& model);
// The body texture: clothes, skin, face and hair in the atlas the mesh maps into.
GEN_IMAGE PaintHumanoidTexture();
