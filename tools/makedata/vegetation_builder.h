// Trees and rocks of the environment: spruces (stacked cones), broadleaf trees (clustered crowns) and
// boulders (lumpy ellipsoids). Used by the scene generator.
#pragma once

#include "math/vec.h"
#include "tools/makedata/mesh_set.h"
#include "tools/makedata/random_stream.h"

struct VEGETATION_MATERIALS
{
    int bark;
    int needles;
    int leaves;
    int rock;
};

// height: overall height in units; the random stream varies the shape.
void AddSpruce(CMeshSet& set, const VEGETATION_MATERIALS& mat, const vec& base, float height,
               CRandomStream& rng);
void AddBroadleaf(CMeshSet& set, const VEGETATION_MATERIALS& mat, const vec& base, float height,
                  CRandomStream& rng);
// size: rough diameter.
void AddRock(CMeshSet& set, const VEGETATION_MATERIALS& mat, const vec& base, float size, CRandomStream& rng);
