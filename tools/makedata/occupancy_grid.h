// COccupancyGrid: a coarse voxel model of a solid (which cells lie inside it) and the ambient
// occlusion of surface points found by marching rays through it. Used to bake the tank's texture.
#pragma once

#include "math/vec.h"

#include <cstdint>
#include <functional>
#include <vector>

class COccupancyGrid
{
public:
    // Cells of `cell` units covering [lo, hi].
    COccupancyGrid(const vec& lo, const vec& hi, float cell);

    // Marks every cell whose centre inside() accepts, testing only cells within [lo, hi].
    void Fill(const vec& lo, const vec& hi, const std::function<bool(const vec&)>& inside);
    bool Solid(const vec& p) const;

    // Fraction of the hemisphere around normal that is open within `range` units (1 = fully open);
    // the ground plane y = groundY counts as solid. Uses a fixed set of directions.
    float Openness(const vec& p, const vec& normal, float range, float groundY) const;

private:
    vec origin;
    float cell;
    int nx, ny, nz;
    std::vector<uint8_t> cells;
    std::vector<vec> directions; // unit vectors around +Z, cosine-distributed
};
