// Houses, the church and its tower for the environment: walls in storeys with window and door
// textures, timber gables, pitched roofs with overhangs, chimneys. Used by the scene generator.
#pragma once

#include "math/vec.h"
#include "tools/makedata/mesh_set.h"

// Materials the buildings draw with (indices into the scene's mesh set).
struct BUILDING_MATERIALS
{
    int groundFloor;   // two bays: window and door
    int upperWalls[3]; // one bay per repeat: cream plaster, ochre plaster, brick
    int gable;
    int roofs[2]; // clay tiles, slate
    int churchStone;
    int chimney; // brick
};

struct HOUSE
{
    vec origin;        // centre of the footprint on the ground
    float yaw = 0.0f;  // degrees about +Y; the front faces local +Z
    int bays = 2;      // front width in 300-unit bays
    int depthBays = 2; // depth in 300-unit bays
    int floors = 2;
    int wall = 0; // index into upperWalls
    int roof = 0; // index into roofs
    bool chimney = true;
};

constexpr float kBayWidth = 300.0f;
constexpr float kStoreyHeight = 300.0f;

// Half width (local x) and half depth (local z) of the footprint including the roof overhang.
float HouseHalfWidth(const HOUSE& house);
float HouseHalfDepth(const HOUSE& house);
void AddHouse(CMeshSet& set, const BUILDING_MATERIALS& mat, const HOUSE& house);
// A stone church: nave with a slate roof and a square tower with a spire at its front.
void AddChurch(CMeshSet& set, const BUILDING_MATERIALS& mat, const vec& origin, float yaw);
