// CCurveGraphSlerp: rotation keys (quaternions, scalar last) blended by spherical interpolation
// along the shorter arc. Used for the bone rotation tracks of skeletal clips.
#pragma once

#include "anim/curve_graph.h"
#include "math/vec4.h"

class CCurveGraphSlerp : public CCurveGraph<vec4>
{
public:
    // Slerp of the keys around t, not renormalised (at u = 1 it may be the negated key: the same
    // rotation); the end keys outside; (0, 0, 0, 0) without keys.
    vec4 Evaluate(float time) const override;
};
