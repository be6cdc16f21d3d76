// Node placement and Newton evaluation of the eased Bezier graph.
#include "anim/curve_graph_bezier.h"

#include <cmath>

namespace
{
constexpr float kNudge = 0.0001f;          // seconds between a moved key or control and its neighbour
constexpr float kFirstControlTime = 10.0f; // out-control time while the graph holds one key
constexpr int kNewtonSteps = 8;
constexpr float kNewtonTolerance = 0.01f; // seconds
} // namespace

void CCurveGraphBezier3<vec>::AddKey(float time, const vec& value)
{
    GRAPH_NODE key{time, value};
    GRAPH_NODE control{time, value};

    if (nodes.empty())
    {
        nodes.push_back(key);
        control.time = kFirstControlTime;
        nodes.push_back(control);
        return;
    }

    if (time < nodes[0].time)
        key.time = nodes[0].time + kNudge;

    if (nodes.size() == 2)
    {
        // Second key: both controls of the first segment sit at its middle.
        const float h = (key.time - nodes[0].time) / 2.0f;
        nodes[1].time = nodes[0].time + h;
        control.time = key.time - h;
        nodes.push_back(control);
        nodes.push_back(key);
    }

    if (time > nodes.back().time)
        key.time = nodes.back().time - kNudge;

    size_t f = 0;
    for (size_t i = 3; i < nodes.size(); i += 3)
        if (nodes[i].time > key.time)
        {
            f = i;
            break;
        }
    if (f == 0)
        return; // at the last key's time (or the second key, already placed)

    const float prevTime = nodes[f - 3].time;
    const float nextTime = nodes[f].time;
    const float left = key.time - (key.time - prevTime) / 2.0f;
    const float right = key.time + (nextTime - key.time) / 2.0f;

    if (key.time > nodes[f - 1].time)
        nodes[f - 1].time = key.time + kNudge;
    if (key.time < nodes[f - 2].time)
        nodes[f - 2].time = key.time - kNudge;

    const auto at = [this](size_t i) { return nodes.begin() + static_cast<std::ptrdiff_t>(i); };
    nodes.insert(at(f - 1), key);
    control.time = left;
    nodes.insert(at(f - 1), control); // the new key's in-control; the key moves to f
    control.time = right;
    nodes.insert(at(f + 1), control); // the new key's out-control
}

vec CCurveGraphBezier3<vec>::Evaluate(float t) const
{
    if (nodes.empty())
        return vec();
    if (nodes.size() == 2)
        return nodes.back().value;

    size_t b = nodes.size();
    for (size_t i = 0; i < nodes.size(); i += 3)
        if (t <= nodes[i].time)
        {
            b = i;
            break;
        }
    if (b == nodes.size())
        return nodes.back().value;
    if (b == 0)
        return nodes.front().value;

    const GRAPH_NODE& p0 = nodes[b - 3];
    const GRAPH_NODE& p1 = nodes[b - 2];
    const GRAPH_NODE& p2 = nodes[b - 1];
    const GRAPH_NODE& p3 = nodes[b];

    // Keys are in ascending order and p0.time < t <= p3.time, so the span is positive.
    float s = (t - p0.time) / (p3.time - p0.time);
    for (int step = 0; step < kNewtonSteps; ++step)
    {
        const float r = 1.0f - s;
        const float x = r * r * r * p0.time + 3.0f * s * r * r * p1.time + 3.0f * s * s * r * p2.time +
                        s * s * s * p3.time;
        if (std::fabs(x - t) <= kNewtonTolerance)
            break;
        const float dx = 3.0f * (r * r * (p1.time - p0.time) + 2.0f * s * r * (p2.time - p1.time) +
                                 s * s * (p3.time - p2.time));
        // A flat spot of the time curve would divide by zero: keep the last estimate.
        if (dx == 0.0f || !std::isfinite(dx))
            break;
        s = s - (x - t) / dx;
    }
    if (!(s >= 0.0f))
        s = 0.0f; // also a non-number
    else if (s > 1.0f)
        s = 1.0f;

    const float r = 1.0f - s;
    return (r * r * r) * p0.value + (3.0f * s * r * r) * p1.value + (3.0f * s * s * r) * p2.value +
           (s * s * s) * p3.value;
}
