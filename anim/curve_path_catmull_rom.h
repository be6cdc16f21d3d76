// CCurvePathCatmullRom: a uniform Catmull-Rom spline through the control points (the end segments
// use the end points as their outer controls), measured by the arc length of each segment and
// travelled at equal speed by inverting it. The demo's character walks one.
#pragma once

#include "anim/catmull_rom.h"
#include "anim/curve_path.h"
#include "anim/integration.h"

class CCurvePathCatmullRom : public CCurvePath
{
public:
    // The speed |dP/dt| along the segment that ends at node k (from node k - 1), t in [0, 1].
    class CurveFNC : public IntegrationFNC
    {
    public:
        CurveFNC(const CCurvePathCatmullRom* aPath, int aK);
        float Evaluate(float t) const override { return Speed(t); }
        // The same, inlined where the path integrates it.
        float Speed(float t) const { return CatmullRomTangent(t, coeffs).Length(); }
        // Arc length of the segment from parameter 0 to t.
        float ArcLength(float t) const;

    private:
        const CCurvePathCatmullRom* path; // not owned
        int k;
        CATMULL_ROM_COEFFS coeffs; // of the segment, taken from the path at construction
    };

    // Sum of the segments' arc lengths (5 integration levels each) from `from` to `to`.
    float GetLength(unsigned from, unsigned to) const override;
    // The spline point whose arc length from the segment start matches the distance (Newton on
    // the parameter, at most 10 steps, 0.001 tolerance in path units).
    vec GetPoint(float distance, bool& out_of_range) const override;
    // The spline tangent at the length fraction of the segment (no arc-length inversion).
    vec GetDirection(float distance, bool& out_of_range) const override;
    // A polyline through ten samples per segment (t = 0, 0.1, ..., 0.9).
    void DebugDraw() const override;

    // The four controls of segment i (node i to i + 1); the caller ensures i + 1 < count.
    void GetControls(int i, vec& p0, vec& p1, vec& p2, vec& p3) const;
};
