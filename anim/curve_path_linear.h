// CCurvePathLinear: a polyline through the control points, measured by straight distances. The
// demo's camera flies one.
#pragma once

#include "anim/curve_path.h"

class CCurvePathLinear : public CCurvePath
{
public:
    // Sum of the straight distances between consecutive nodes from `from` to `to`.
    float GetLength(unsigned from, unsigned to) const override;
    // P[i] + (P[i+1] - P[i]) u on the segment holding the distance.
    vec GetPoint(float distance, bool& out_of_range) const override;
    // P[i+1] - P[i] of the segment holding the distance.
    vec GetDirection(float distance, bool& out_of_range) const override;
    // One line per segment.
    void DebugDraw() const override;
};
