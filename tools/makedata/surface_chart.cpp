// Shelf packing of charts and their emission as triangles.
#include "tools/makedata/surface_chart.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
// Packs charts into a square atlas in rows and turns them into mesh triangles. PackCharts bisects
// the texel density with TryPack as its yes/no test; TryPack also writes each chart's x and y,
// which EmitCharts reads. So packing comes first, and EmitCharts needs the same size and the
// density that PackCharts returned.
bool TryPack(std::vector<SURFACE_CHART>& charts, const std::vector<size_t>& order, float density, int size,
             int padding)
{
    int x = padding, y = padding, shelf = 0;
    for (size_t i : order)
    {
        SURFACE_CHART& c = charts[i];
        // The extra texel gives both ends of the chart a texel centre: 10 units at density 1.5
        // span 15 steps, so 16 texels.
        const int w = static_cast<int>(std::ceil(c.width * density)) + 1;
        const int h = static_cast<int>(std::ceil(c.height * density)) + 1;
        if (w + 2 * padding > size)
            return false;
        if (x + w + padding > size)
        {
            x = padding;
            y += shelf + padding;
            shelf = 0;
        }
        if (y + h + padding > size)
            return false;
        c.x = x;
        c.y = y;
        x += w + padding;
        shelf = std::max(shelf, h);
    }
    return true;
}
} // namespace

float PackCharts(std::vector<SURFACE_CHART>& charts, int size, int padding)
{
    std::vector<size_t> order(charts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Tallest first; ties keep their order, so the packing is the same on every run.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return charts[a].height > charts[b].height; });
    // lo is 0 or a density that fitted; hi is the cap, then the lowest density that failed.
    float lo = 0.0f, hi = 64.0f;
    for (int step = 0; step < 40; ++step)
    {
        const float mid = 0.5f * (lo + hi);
        if (TryPack(charts, order, mid, size, padding))
            lo = mid;
        else
            hi = mid;
    }
    // Pack again at lo: the last trial may have failed midway, leaving positions from a different
    // density in the charts.
    if (lo <= 0.0f || !TryPack(charts, order, lo, size, padding))
        return 0.0f;
    return lo;
}

void EmitCharts(const std::vector<SURFACE_CHART>& charts, float density, int size, GEN_MESH& mesh)
{
    const float inv = 1.0f / static_cast<float>(size);
    for (const SURFACE_CHART& c : charts)
        for (const CHART_POINT& t : c.triangles)
        {
            assert(mesh.vertices.size() < kMaxMeshVertices && "split the model into more meshes");
            GEN_VERTEX v;
            vec normal;
            c.surface(t.a, t.b, v.position, normal);
            // Texel centres: chart coordinate 0 lies on the centre of the chart's first texel.
            v.u = (static_cast<float>(c.x) + 0.5f + t.a * density) * inv;
            v.v = (static_cast<float>(c.y) + 0.5f + t.b * density) * inv;
            // Taken before the push, so the index is that of the new vertex; triangles share none.
            mesh.indices.push_back(static_cast<uint16_t>(mesh.vertices.size()));
            mesh.vertices.push_back(v);
        }
}
