// The polyline path.
#include "anim/curve_path_linear.h"

#include "core/debug_draw_interface.h"

// Measures, samples and draws a path of straight segments. The lengths summed here feed the stored
// node distances, which FindSegment searches to turn a distance into a segment and a fraction for
// GetPoint and GetDirection.
float CCurvePathLinear::GetLength(unsigned from, unsigned to) const
{
    if (from >= to || from >= nodes.size() || to >= nodes.size())
        return 0.0f;
    float length = 0.0f;
    for (unsigned j = from; j < to; ++j)
        length += (nodes[j + 1].point - nodes[j].point).Length();
    return length;
}

vec CCurvePathLinear::GetPoint(float distance, bool& out_of_range) const
{
    float u = 0.0f;
    const int i = FindSegment(distance, u);
    out_of_range = i < 0;
    if (out_of_range)
        return nodes.empty() ? vec() : nodes[0].point;
    const vec& p0 = nodes[static_cast<size_t>(i)].point;
    const vec& p1 = nodes[static_cast<size_t>(i) + 1].point;
    // With nodes (0,0,0), (3,0,0), (3,4,0) the distances are 0, 3, 7; distance 5 gives i = 1, u =
    // 0.5 and the point (3,2,0).
    return p0 + (p1 - p0) * u;
}

vec CCurvePathLinear::GetDirection(float distance, bool& out_of_range) const
{
    float u = 0.0f;
    const int i = FindSegment(distance, u);
    out_of_range = i < 0;
    if (out_of_range)
        return vec();
    // Exactly on an inner node the earlier segment is found, so the incoming direction results.
    return nodes[static_cast<size_t>(i) + 1].point - nodes[static_cast<size_t>(i)].point;
}

void CCurvePathLinear::DebugDraw() const
{
    if (!g_pDebugDraw)
        return;
    g_pDebugDraw->BeginLines(5.0f);
    g_pDebugDraw->SetColor(1.0f, 1.0f, 0.0f);
    for (size_t j = 0; j + 1 < nodes.size(); ++j)
        g_pDebugDraw->AddLine(nodes[j].point, nodes[j + 1].point);
    g_pDebugDraw->EndLines();
}
