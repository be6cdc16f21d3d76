// CCurveGraphBezier3<vec>: a cubic Bezier curve over vec that eases in and out of every key (the
// demo's colour curve). The node list interleaves keys and control nodes: key 0, out-control of
// key 0, in-control of key 1, key 1, ...; keys sit at indices 0, 3, 6, ...
#pragma once

#include "anim/curve_graph.h"
#include "math/vec.h"

template <typename T> class CCurveGraphBezier3;

template <> class CCurveGraphBezier3<vec> : public CCurveGraph<vec>
{
public:
    // Places the key and its control nodes. The first two keys set the start and the end of the
    // curve: an earlier key lands 0.0001 s after the first key, a later one 0.0001 s before the
    // last, and a key at exactly the last key's time is dropped. A single key's out-control sits
    // at time 10 until the second key arrives.
    void AddKey(float time, const vec& value) override;
    // Solves the time curve for the Bezier parameter (Newton, at most 8 steps, 0.01 s tolerance,
    // clamped to [0, 1]) and blends the two keys' values with zero slope at both; (0, 0, 0) without
    // keys.
    vec Evaluate(float time) const override;
};
