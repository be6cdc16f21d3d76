// CCurveGraphSlerp: rotation keys (quaternions, scalar last) blended by spherical interpolation
// along the shorter arc. Used for the bone rotation tracks of skeletal clips; a loaded clip's graphs
// are shared by every character playing it and are not changed after loading.
#pragma once

#include "anim/curve_graph.h"
#include "math/vec4.h"

#include <cmath>
#include <cstddef>
#include <vector>

class CCurveGraphSlerp final : public CCurveGraph<vec4>
{
public:
    using CCurveGraph<vec4>::AddKeys;
    // As the base's sorted insertion; the per-segment constants go (evaluation then computes every
    // Slerp in full) until the next AddKeys.
    void AddKey(float time, const vec4& value) override
    {
        segments.clear();
        CCurveGraph<vec4>::AddKey(time, value);
    }
    // Slerp of the keys around t, not renormalised (at u = 1 it may be the negated key: the same
    // rotation); the end keys outside; (0, 0, 0, 0) without keys.
    vec4 Evaluate(float time) const override;
    // The same value bit for bit, with the caller's search hint (see CCurveGraph::EvaluateFrom).
    vec4 EvaluateFrom(float time, int& cursor) const final;

    // The segment search of EvaluateFrom, for callers that evaluate many segments at once (the
    // frame's sampling stage, with KeysOf): the result when time is on a key or outside the keys
    // (true), else the segment p and the fraction u.
    bool Locate(float time, int& cursor, vec4& value, int& p, float& u) const
    {
        if (nodes.empty())
        {
            value = vec4();
            return true;
        }
        if (const GRAPH_NODE* key = FindSegmentFrom(time, cursor, p, u))
        {
            value = key->value;
            return true;
        }
        return false;
    }

    // Segment p's keys and constants, for callers that take the key slerp's last steps for many
    // segments at once (the frame's sampling stage): the value at fraction u is from and to (to
    // negated where omega's sign bit is set) weighted by sin((1 - u)|omega|) / sin_omega and
    // sin(u|omega|) / sin_omega, or by 1 - u and u where sin_omega is 0, each operation rounded on
    // its own in that order (Interpolate's). Only while HasSegmentConstants.
    struct SEGMENT_KEYS
    {
        const vec4* from;
        const vec4* to;
        float omega, sin_omega;
    };
    SEGMENT_KEYS KeysOf(int p) const
    {
        const size_t i = static_cast<size_t>(p);
        return {&nodes[i].value, &nodes[i + 1].value, segments[i].omega, segments[i].sin_omega};
    }

    // True while the per-segment constants match the keys (after AddKeys of two keys or more, until
    // the next AddKey); without them evaluation computes every Slerp in full, with the same result.
    bool HasSegmentConstants() const { return !segments.empty(); }
    // IsPastEnd(t), from the last key's time kept with the segment constants while they exist: the
    // frame's clock stage asks it of every track, and the last key lies on a cache line of its own.
    bool IsPastKeptEnd(float t) const { return HasSegmentConstants() ? end_time < t : IsPastEnd(t); }

    // True when segment p has its constants (HasSegmentConstants, and p names a segment) and its
    // keys' times are t0 and t1: for a time t0 < t <= t1, Locate would then find segment p with
    // u = (t - t0) / (t1 - t0) and KeysOf(p) holds. Lets a caller reuse a segment found on another
    // graph with the same key times.
    bool SegmentTimesAre(int p, float t0, float t1) const
    {
        const size_t i = static_cast<size_t>(p); // a negative p becomes too large
        return i < segments.size() && nodes[i].time == t0 && nodes[i + 1].time == t1;
    }

private:
    // What Slerp computes from the two keys of a segment alone, kept so that an evaluation needs
    // only the two sines of the interpolation parameter: the angle and its sine, the sign bit of
    // omega telling that the later key is negated (shorter arc), sin_omega 0 for nearly equal keys
    // (the linear branch).
    struct SEGMENT
    {
        float omega = 0.0f;     // radians in (0, pi/2], negated when the later key is negated
        float sin_omega = 0.0f; // sin(|omega|), 0 for the linear branch
    };

    void KeysChanged() override;
    vec4 Interpolate(int p, float u) const;
    // Interpolate's steps with the segment constants: the two angles whose sines Combine needs,
    // (1 - u)|omega| and u|omega|, and the value from those sines.
    void SineArguments(int p, float u, float& a, float& b) const
    {
        // |omega| (for omega = -0 the sines go unused: sin_omega is 0, the linear branch)
        const float w = std::fabs(segments[static_cast<size_t>(p)].omega);
        a = (1.0f - u) * w;
        b = u * w;
    }
    vec4 Combine(int p, float u, float sin_a, float sin_b) const
    {
        // The steps of vec4::Slerp after its key-only part, in its order of operations.
        const vec4& a = nodes[static_cast<size_t>(p)].value;
        const vec4& b = nodes[static_cast<size_t>(p) + 1].value;
        const SEGMENT& s = segments[static_cast<size_t>(p)];
        const vec4 q = std::signbit(s.omega) ? b * -1.0f : b;
        float kp, kq;
        if (s.sin_omega != 0.0f)
        {
            kp = sin_a / s.sin_omega;
            kq = sin_b / s.sin_omega;
        }
        else
        {
            kp = 1.0f - u;
            kq = u;
        }
        return vec4(kp * a.x + kq * q.x, kp * a.y + kq * q.y, kp * a.z + kq * q.z, kp * a.w + kq * q.w);
    }


    std::vector<SEGMENT> segments; // segment p joins nodes p and p + 1
    float end_time = 0.0f;         // the last key's time, while there are segments
};
