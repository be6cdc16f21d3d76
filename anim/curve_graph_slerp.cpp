// Spherical evaluation of the rotation graph.
#include "anim/curve_graph_slerp.h"

vec4 CCurveGraphSlerp::Evaluate(float time) const
{
    if (nodes.empty())
        return vec4();
    int p = 0;
    float u = 0.0f;
    if (const GRAPH_NODE* key = FindSegment(time, p, u))
        return key->value;
    vec4 result;
    result.Slerp(nodes[p].value, nodes[p + 1].value, u);
    return result;
}
