// The morphing mesh "morph1" (a ball 50 units across) and its four targets: a rounded cube, a
// twelve-pointed star, a twisted fluted column and a petalled saucer. Used by makedata.
//
// Target data layout (what shaders/morph.vert reads): target-major, one four-float element per vertex
// per target, element index = target * vertexCount + vertex; x, y, z is the offset of the vertex from
// its base position in model units and w in 0..1 how far that vertex moves relative to the largest
// offset of the target (the shader tints by it).
#pragma once

#include "tools/makedata/gen_image.h"
#include "tools/makedata/gen_model.h"

#include <vector>

constexpr const char* kMorphTexture = "morph_ball.bmp";
constexpr int kMorphTargetCount = 4;

// Fills model with one static mesh (the ball) and its material.
void BuildMorphModel(GEN_MODEL& model);
// The four targets for the first mesh of model, in the layout described above.
std::vector<float> BuildMorphTargets(const GEN_MODEL& model);
// The ball's texture: coloured bands and meridians that show how the surface stretches.
GEN_IMAGE PaintMorphTexture();
