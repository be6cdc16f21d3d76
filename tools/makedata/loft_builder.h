// Lofted tubes for skinned bodies: rings of elliptical cross-section joined into a closed surface,
// each vertex weighted by a callback. Used by the humanoid generator (torso, limbs, head, feet).
#pragma once

#include "tools/makedata/gen_model.h"

#include <functional>
#include <vector>

struct LOFT_RING
{
    vec centre;
    float rSide = 1.0f;  // radius along the loft's side axis
    float rFront = 1.0f; // radius along the loft's front axis
    float v = 0.0f;      // texture v of the ring
};

struct LOFT_SHAPE
{
    vec side;                   // first cross-section axis
    vec front;                  // second cross-section axis; texture u = 0.5 lies on it
    vec direction;              // from the first ring towards the last
    int segments = 12;          // vertices around a ring (plus one seam copy)
    float u0 = 0.0f, u1 = 1.0f; // texture u across the ring, u0 + (u1 - u0) / 2 facing front
    bool capStart = false, capEnd = false;
};

// Raw bone weights of a model-space point: pairs (bone, weight) appended to out, any scale.
using WEIGHT_FN = std::function<void(const vec& p, std::vector<GEN_INFLUENCE>& out)>;

// Appends the loft to mesh; every vertex gets its influences from weights (see SetInfluences).
void Loft(GEN_MESH& mesh, const std::vector<LOFT_RING>& rings, const LOFT_SHAPE& shape,
          const WEIGHT_FN& weights);

// Keeps the four largest weights, scales them to sum to 1 and rounds them to multiples of 1/256 that
// still sum to exactly 1 (each at least 1/256), so the packed file values hold them exactly.
// An empty or all-zero list gives a single full weight on fallbackBone.
void SetInfluences(GEN_VERTEX& vertex, std::vector<GEN_INFLUENCE> raw, int fallbackBone);
