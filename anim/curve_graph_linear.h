// CCurveGraphLinear<T>: straight-line interpolation between neighbouring keys, for float (speed
// curves) and vec (bone position tracks). Used by graph controllers and skeletal clips.
#pragma once

#include "anim/curve_graph.h"
#include "math/scalar.h"

template <typename T> class CCurveGraphLinear : public CCurveGraph<T>
{
public:
    using CCurveGraph<T>::AddKeys;
    void AddKey(float time, const T& value) override
    {
        CCurveGraph<T>::AddKey(time, value);
        end_time = this->nodes.back().time;
    }
    // IsPastEnd(t) from the last key's time kept in the graph itself: the frame's translations
    // stage asks it of every track, and the last key lies on a cache line of its own.
    bool IsPastKeptEnd(float t) const { return this->nodes.empty() || end_time < t; }
    // The clock step's view of the graph with the kept end (CControllerGraph::AdvanceClock).
    struct KEPT_END
    {
        const CCurveGraphLinear& graph;
        bool IsPastEnd(float t) const { return graph.IsPastKeptEnd(t); }
        float GetEndTime() const { return graph.GetEndTime(); }
    };
    // value_p + (value_n - value_p) * u between the keys around t; the end keys' values outside.
    T Evaluate(float time) const override
    {
        int cursor = -1;
        return EvaluateFrom(time, cursor);
    }
    // The same value with the caller's search hint (see CCurveGraph::EvaluateFrom).
    T EvaluateFrom(float time, int& cursor) const override
    {
        int p = -1;
        float u = 0.0f;
        return EvaluateFrom(time, cursor, p, u);
    }
    // The same, and where time falls strictly inside a segment its index p and fraction u (p is
    // left as it is otherwise): lets a caller reuse the segment on a graph with the same key times.
    T EvaluateFrom(float time, int& cursor, int& p, float& u) const
    {
        if (this->nodes.empty())
            return T{};
        if (const auto* key = this->FindSegmentFrom(time, cursor, p, u))
            return key->value;
        return Interpolate(p, u);
    }
    // True when segment p exists and its keys' times are t0 and t1: for t0 < t <= t1 the search
    // would then find segment p at u = (t - t0) / (t1 - t0), leaving the cursor at p.
    bool SegmentTimesAre(int p, float t0, float t1) const
    {
        const size_t i = static_cast<size_t>(p); // a negative p becomes too large
        return this->nodes.size() > 1 && i < this->nodes.size() - 1 && this->nodes[i].time == t0 &&
               this->nodes[i + 1].time == t1;
    }
    // The value at fraction u of segment p, as EvaluateFrom computes it.
    T Interpolate(int p, float u) const
    {
        const size_t i = static_cast<size_t>(p);
        return Lerp(u, this->nodes[i].value, this->nodes[i + 1].value);
    }

private:
    void KeysChanged() override
    {
        if (!this->nodes.empty())
            end_time = this->nodes.back().time;
    }

    float end_time = 0.0f; // the last key's time (the graph's keys are only ever added)
};
