// Quaternion interpolation and the file rule that restores w.
#include "math/vec4.h"

#include "math/batch_trig.h"

#include <cmath>

// Blends two quaternions by sine weights, or linear ones when they nearly coincide, and separately
// rebuilds w from x, y, z.
vec4& vec4::Slerp(const vec4& from, const vec4& to, float t)
{
    const vec4& p = from;
    vec4 q = to;

    // Shortest arc: compare |p + q|² with |p - q|².
    const vec4 sum(p.x + q.x, p.y + q.y, p.z + q.z, p.w + q.w);
    const vec4 diff(p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w);
    // The two differ by 4(p·q), so a negative dot flips q, which leaves its rotation unchanged.
    if (Dot4(sum, sum) < Dot4(diff, diff))
        q = q * -1.0f;

    const float cosOmega = Dot4(p, q);
    float kp, kq;
    // Keeps sinOmega off zero; a cosine rounded above 1 also goes linear.
    if (1.0f - cosOmega > 1e-8f)
    {
        const float omega = AcosRounded(cosOmega);
        const float sinOmega = SinRounded(omega);
        kp = SinRounded((1.0f - t) * omega) / sinOmega;
        kq = SinRounded(t * omega) / sinOmega;
    }
    else
    {
        kp = 1.0f - t;
        kq = t;
    }
    // Arguments are computed before Set writes, so the receiver may be from or to.
    return Set(kp * p.x + kq * q.x, kp * p.y + kq * q.y, kp * p.z + kq * q.z, kp * p.w + kq * q.w);
}

vec4 QuatFromXYZ(float x, float y, float z)
{
    const float s = 1.0f - x * x - y * y - z * z;
    // For (0.6, 0, 0), s is 0.64 and w is -0.8.
    const float w = s > 0.0f ? -std::sqrt(s) : 0.0f;
    return vec4(x, y, z, w);
}
