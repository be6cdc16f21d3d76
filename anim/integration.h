// Numerical integration of a scalar function over [0, x]: truncated trapezoid sums refined by
// repeated extrapolation. The Catmull-Rom path measures its arc length with it.
#pragma once

// An integrand: a function of one float.
class IntegrationFNC
{
public:
    virtual float Evaluate(float t) const = 0;

protected:
    // Integrands are never deleted through this interface.
    ~IntegrationFNC() = default;
};

// The truncated trapezoid sum with m sub-intervals of [0, x]: the terms of the first m - 1
// sub-intervals only (the last one is left out), so 0 for m <= 1.
float TrapezoidSum(float x, const IntegrationFNC& f, int m);

// R[j] = TrapezoidSum(x, f, 2^j) for j = 0..levels, then for i = 1..levels the passes
// R[j] = R[j+1] + (R[j+1] - R[j]) / (2^i - 1); the result is R[0]. 0 when levels < 2; levels above
// kMaxIntegrationLevels are treated as kMaxIntegrationLevels. Exact for constants and linear
// functions. The integrand is evaluated once per grid point (bit-identical to evaluating it at
// both ends of every term).
constexpr int kMaxIntegrationLevels = 16;
float Integrate(float x, const IntegrationFNC& f, int levels);
