// Voxel filling and ray-marched occlusion.
#include "tools/makedata/occupancy_grid.h"

#include "tools/makedata/quat_util.h"

#include <cmath>

// Rasterises solids into a grid of filled cells and estimates how open the space around a surface
// point is by marching rays through it. The constructor sizes the grid and prepares the ray
// directions, Fill adds solids, and Openness reads them through Solid, so filling must come first.
// Cells are stored with x running fastest, then y, then z.
COccupancyGrid::COccupancyGrid(const vec& lo, const vec& hi, float cellSize) : origin(lo), cell(cellSize)
{
    // The extra cell keeps a point exactly on hi inside: 8 units at cell size 4 give 3 cells, and
    // hi falls in index 2.
    nx = static_cast<int>(std::ceil((hi.x - lo.x) / cell)) + 1;
    ny = static_cast<int>(std::ceil((hi.y - lo.y) / cell)) + 1;
    nz = static_cast<int>(std::ceil((hi.z - lo.z) / cell)) + 1;
    cells.assign(static_cast<size_t>(nx) * ny * nz, 0);
    // Directions on a spiral over the hemisphere, denser near the pole (cosine weighting).
    const int count = 24;
    for (int i = 0; i < count; ++i)
    {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float r = std::sqrt(t);
        const float phi = static_cast<float>(i) * 2.39996323f;
        directions.push_back(vec(r * std::cos(phi), r * std::sin(phi), std::sqrt(1.0f - t)));
    }
}

// Sets cells but never clears them, so repeated calls build a union. Bounds reaching outside the
// grid are clamped to its border cells.
void COccupancyGrid::Fill(const vec& lo, const vec& hi, const std::function<bool(const vec&)>& inside)
{
    auto clampIndex = [](float v, int n)
    {
        const int i = static_cast<int>(std::floor(v));
        return i < 0 ? 0 : (i >= n ? n - 1 : i);
    };
    const int x0 = clampIndex((lo.x - origin.x) / cell, nx), x1 = clampIndex((hi.x - origin.x) / cell, nx);
    const int y0 = clampIndex((lo.y - origin.y) / cell, ny), y1 = clampIndex((hi.y - origin.y) / cell, ny);
    const int z0 = clampIndex((lo.z - origin.z) / cell, nz), z1 = clampIndex((hi.z - origin.z) / cell, nz);
    for (int z = z0; z <= z1; ++z)
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const vec c =
                    origin + vec((static_cast<float>(x) + 0.5f) * cell, (static_cast<float>(y) + 0.5f) * cell,
                                 (static_cast<float>(z) + 0.5f) * cell);
                if (inside(c))
                    cells[(static_cast<size_t>(z) * ny + y) * nx + x] = 1;
            }
}

bool COccupancyGrid::Solid(const vec& p) const
{
    // Rounding down puts -0.2 at -1, outside the grid, where a plain cast would give 0.
    const int x = static_cast<int>(std::floor((p.x - origin.x) / cell));
    const int y = static_cast<int>(std::floor((p.y - origin.y) / cell));
    const int z = static_cast<int>(std::floor((p.z - origin.z) / cell));
    if (x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz)
        return false;
    return cells[(static_cast<size_t>(z) * ny + y) * nx + x] != 0;
}

float COccupancyGrid::Openness(const vec& p, const vec& normal, float range, float groundY) const
{
    // A frame around the normal.
    const vec helper = std::fabs(normal.y) < 0.9f ? vec(0, 1, 0) : vec(1, 0, 0);
    // The normal must have unit length. The helper axis changes for steep normals because a cross
    // product of nearly parallel vectors is close to zero.
    vec tx = Cross(helper, normal);
    tx.Normalize();
    const vec ty = Cross(normal, tx);
    const float step = cell * 0.75f;
    // Lifts the start off the surface to reduce blocking by the solid's own surface cells; range
    // is measured from here.
    const vec start = p + normal * (cell * 1.2f);
    int open = 0;
    for (const vec& d : directions)
    {
        const vec dir = tx * d.x + ty * d.y + normal * d.z;
        bool blocked = false;
        for (float s = 0.0f; s < range && !blocked; s += step)
        {
            const vec q = start + dir * s;
            blocked = q.y < groundY || Solid(q);
        }
        open += blocked ? 0 : 1;
    }
    // Rays count equally because their directions are already cosine-weighted: 6 blocked out of 24
    // give 0.75.
    return static_cast<float>(open) / static_cast<float>(directions.size());
}
