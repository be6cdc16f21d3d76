// Ring lofting and influence normalisation.
#include "tools/makedata/loft_builder.h"

#include "tools/makedata/quat_util.h"

#include <algorithm>
#include <cassert>
#include <cmath>

// Leaves one to four influences whose weights are multiples of 1/256 and add up to exactly 1. If
// no weight is positive, fallbackBone takes it all.
void SetInfluences(GEN_VERTEX& vertex, std::vector<GEN_INFLUENCE> raw, int fallbackBone)
{
    // Merge duplicate bones, drop non-positive weights.
    std::vector<GEN_INFLUENCE> merged;
    for (const GEN_INFLUENCE& in : raw)
    {
        // The negated test also rejects NaN.
        if (!(in.weight > 0.0f))
            continue;
        auto it = std::find_if(merged.begin(), merged.end(),
                               [&](const GEN_INFLUENCE& m) { return m.bone == in.bone; });
        if (it != merged.end())
            it->weight += in.weight;
        else
            merged.push_back(in);
    }
    // Stable, so equal weights keep the caller's order and the choice of the four kept is
    // repeatable.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const GEN_INFLUENCE& a, const GEN_INFLUENCE& b) { return a.weight > b.weight; });
    if (merged.size() > 4)
        merged.resize(4);
    float total = 0.0f;
    for (const GEN_INFLUENCE& m : merged)
        total += m.weight;
    if (merged.empty() || !(total > 0.0f))
    {
        vertex.influenceCount = 1;
        vertex.influences[0] = GEN_INFLUENCE{fallbackBone, 1.0f};
        return;
    }
    // Quantise to 1/256; the largest weight absorbs the rounding so the sum is exactly 256.
    int steps[4] = {0, 0, 0, 0};
    int sum = 0;
    for (size_t i = 0; i < merged.size(); ++i)
    {
        // Three equal weights become 85.33 each and round to 85, sum 255; the first then gets the
        // missing step and becomes 86.
        steps[i] = static_cast<int>(std::lround(merged[i].weight / total * 256.0f));
        sum += steps[i];
    }
    steps[0] += 256 - sum;
    int count = 0;
    for (size_t i = 0; i < merged.size(); ++i)
    {
        // A weight below 1/512 of the total rounds to zero steps and is dropped here.
        if (steps[i] <= 0)
        {
            steps[0] += steps[i];
            continue;
        }
        vertex.influences[count++] = GEN_INFLUENCE{merged[i].bone, 0.0f};
    }
    // Re-read the surviving steps in order (indices shift when small weights are dropped).
    int k = 0;
    for (size_t i = 0; i < merged.size(); ++i)
        if (steps[i] > 0)
            vertex.influences[k++].weight = static_cast<float>(steps[i]) / 256.0f;
    assert(k == count);
    vertex.influenceCount = count;
}

// Emits all ring vertices first, row by row, and the cap centres after them; the index arithmetic
// below depends on that order. weights is called once per vertex, with its position.
void Loft(GEN_MESH& mesh, const std::vector<LOFT_RING>& rings, const LOFT_SHAPE& shape,
          const WEIGHT_FN& weights)
{
    const int n = shape.segments;
    const size_t first = mesh.vertices.size();
    // Room for both cap centres is counted even when a cap is off. The limit matters because
    // indices are cast to 16 bits.
    assert(first + rings.size() * static_cast<size_t>(n + 1) + 2 <= kMaxMeshVertices);
    // Outward winding needs (side, direction, front) right-handed; otherwise flip every triangle.
    const bool flip = Dot(Cross(shape.side, shape.direction), shape.front) < 0.0f;
    std::vector<GEN_INFLUENCE> raw;

    auto addVertex = [&](const vec& p, float u, float v)
    {
        GEN_VERTEX vtx;
        vtx.position = p;
        vtx.u = u;
        vtx.v = v;
        raw.clear();
        weights(p, raw);
        SetInfluences(vtx, raw, 0);
        mesh.vertices.push_back(vtx);
        return static_cast<uint16_t>(mesh.vertices.size() - 1);
    };
    auto tri = [&](uint16_t a, uint16_t b, uint16_t c)
    {
        mesh.indices.push_back(a);
        mesh.indices.push_back(flip ? c : b);
        mesh.indices.push_back(flip ? b : c);
    };

    // Each ring has n + 1 vertices: the first and last share a position but carry u0 and u1, so
    // the texture does not run backwards across the seam.
    for (const LOFT_RING& ring : rings)
        for (int i = 0; i <= n; ++i)
        {
            const float s = static_cast<float>(i) / static_cast<float>(n);
            // s = 0 is the back, 0.25 the negative side and 0.5 the front.
            const float theta = 2.0f * kPi * (s - 0.5f);
            const vec p = ring.centre + shape.side * (ring.rSide * std::sin(theta)) +
                          shape.front * (ring.rFront * std::cos(theta));
            addVertex(p, shape.u0 + (shape.u1 - shape.u0) * s, ring.v);
        }
    const int row = n + 1;
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int i = 0; i < n; ++i)
        {
            // With n = 14 a row is 15 vertices: for first = 0, r = 1, i = 2 the quad is a = 17, b
            // = 18, c = 33, d = 32.
            const uint16_t a = static_cast<uint16_t>(first + r * row + i);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + 1 + row);
            const uint16_t d = static_cast<uint16_t>(a + row);
            tri(a, b, c);
            tri(a, c, d);
        }
    const float uMid = 0.5f * (shape.u0 + shape.u1);
    if (shape.capStart && !rings.empty())
    {
        // This cap faces against the direction, so its rim is walked the opposite way from the end
        // cap's.
        const uint16_t c = addVertex(rings.front().centre, uMid, rings.front().v);
        for (int i = 0; i < n; ++i)
            tri(c, static_cast<uint16_t>(first + i + 1), static_cast<uint16_t>(first + i));
    }
    if (shape.capEnd && !rings.empty())
    {
        // Not shifted by a start cap, whose centre was appended after all the rings.
        const size_t last = first + (rings.size() - 1) * row;
        const uint16_t c = addVertex(rings.back().centre, uMid, rings.back().v);
        for (int i = 0; i < n; ++i)
            tri(c, static_cast<uint16_t>(last + i), static_cast<uint16_t>(last + i + 1));
    }
}
