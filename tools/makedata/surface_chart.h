// Surface charts for baked textures: each chart is a patch of a model's surface with its own
// rectangle of texture space. A chart maps chart coordinates (a, b) in model units to a point and
// its outward normal; its triangles are given in chart coordinates, counter-clockwise, so the model
// geometry and the baked texture come from the same mapping. Used by the tank generator.
#pragma once

#include "math/vec.h"
#include "tools/makedata/gen_model.h"

#include <functional>
#include <vector>

struct CHART_POINT
{
    float a = 0.0f, b = 0.0f;
};

struct SURFACE_CHART
{
    float width = 0.0f, height = 0.0f; // extent of (a, b) in model units
    int kind = 0;                      // what the painter draws on it
    std::function<void(float a, float b, vec& position, vec& normal)> surface;
    std::vector<CHART_POINT> triangles; // three per triangle, counter-clockwise in (a, b)
    int x = 0, y = 0;                   // placement in the atlas, texels (set by PackCharts)
};

// Places the charts in a size x size atlas without overlap, keeping `padding` texels between them,
// at the largest texel density that fits; returns that density (texels per unit), 0 if none fits.
float PackCharts(std::vector<SURFACE_CHART>& charts, int size, int padding);

// Appends the charts' triangles to mesh with texture coordinates in the packed atlas.
void EmitCharts(const std::vector<SURFACE_CHART>& charts, float density, int size, GEN_MESH& mesh);
