// The static environment "scena": rolling farmland with distant hills, a cobbled road along the
// character's route, a paved plaza at the origin (where the tank, the morph sculpture and the
// character's start are), houses along the road, a church, groves of trees and boulders. Tall
// objects keep clear of the camera's route. Used by makedata.
#pragma once

#include "tools/makedata/gen_model.h"

// What the layout placed, for tests and the report.
struct SCENE_STATS
{
    int houses = 0;
    int trees = 0;
    int rocks = 0;
};

// Fills an empty model with the environment's meshes and materials.
SCENE_STATS BuildScene(GEN_MODEL& model);
