// The colour-cycled model "T34_ao": a tracked vehicle about 600 long (hull with sloped glacis and
// fenders, two tracks with five road wheels a side, a turret turned a little to one side with
// cupola, mantlet and a long barrel, fuel drums and exhausts), front towards -Z, resting on y = 0.
// Its texture is light grey with panel lines, rivets, treads and a turret number, multiplied by an
// ambient occlusion baked from the model itself, so it reads well under any tint. Used by makedata.
#pragma once

#include "tools/makedata/gen_image.h"
#include "tools/makedata/gen_model.h"

constexpr const char* kTankTexture = "t34_ao.jpg";

// Fills model with the tank's mesh and material and paints its baked texture into texture.
void BuildTank(GEN_MODEL& model, GEN_IMAGE& texture);
